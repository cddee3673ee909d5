// The renderer and the scales. A hardware renderer is used when there is real graphics
// hardware: the pre-scale and the smooth scale are its texture copies, the scanlines a
// multiplied and two added layers of one pixel's width, the note a texture over it all.
// Where OpenGL is only a software rasteriser, the scale is done here into the window's
// own pixels: a renderer on the CPU would spend most of a core on its general smooth
// stretch. A present waits for the display's refresh only when asked to; the game is
// paced by its own 70.086 Hz retrace (window.cpp keeps the presents from holding it).
#include "machine/sdl/frame_renderer.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "machine/core/host_system.h"

namespace machine::sdl {
namespace {

constexpr unsigned gl_renderer_string = 0x1F01; // GL_RENDERER

// Mesa's llvmpipe and softpipe, and the older swrast, draw on the CPU.
bool rasterises_in_software(SDL_Renderer* renderer) {
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(renderer, &info) != 0) return false;
    if (info.flags & SDL_RENDERER_SOFTWARE) return true;
    if (std::strncmp(info.name, "opengl", 6) != 0) return false;
    using GetString = const unsigned char* (*)(unsigned);
    auto get_string = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    if (!get_string) return false;
    const char* text = reinterpret_cast<const char*>(get_string(gl_renderer_string));
    if (!text) return false;
    for (const char* word : {"llvmpipe", "softpipe", "Software Rasterizer", "swrast"}) {
        if (std::strstr(text, word)) return true;
    }
    return false;
}

} // namespace

bool FrameRenderer::create(SDL_Window* window, bool vsync) {
    window_ = window;
    SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
    const char* asked = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
    bool software = asked ? SDL_strcasecmp(asked, "software") == 0
                          : !core::host_system::graphics_device_present();
    if (software) {
        // No hardware to ask: trying OpenGL would only start its software rasteriser,
        // which costs a tenth of a second and tens of megabytes before it is let go.
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        if (use_window_surface()) return true;
    }
    if (asked) {
        renderer_ = SDL_CreateRenderer(window, -1, SDL_RENDERER_TARGETTEXTURE);
    } else {
        renderer_ =
            SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE);
        if (renderer_ && rasterises_in_software(renderer_)) {
            SDL_DestroyRenderer(renderer_);
            renderer_ = nullptr;
        }
    }
    if (!renderer_) {
        // Straight to the window (X11: shared memory), not through a GL texture that
        // the software rasteriser would draw all over again.
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        if (use_window_surface()) return true;
        renderer_ = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    }
    if (!renderer_) return false;
    if (vsync) SDL_RenderSetVSync(renderer_, 1);
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(renderer_, &info) == 0) {
        name_ = info.name;
        software_ = info.flags & SDL_RENDERER_SOFTWARE;
        vsync_ = vsync && (info.flags & SDL_RENDERER_PRESENTVSYNC);
    }
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    return true;
}

bool FrameRenderer::use_window_surface() {
    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    if (!surface || surface->format->BytesPerPixel != 4 || surface->format->Rmask != 0xFF0000 ||
        surface->format->Gmask != 0x00FF00 || surface->format->Bmask != 0x0000FF)
        return false;
    surface_ = true;
    software_ = true;
    name_ = "window surface";
    surface_w_ = surface_h_ = 0;
    return true;
}

Rect FrameRenderer::place(int width, int height, const Rect& area) const {
    return picture_place(scale_, width, height, area);
}

void FrameRenderer::make_note(const Rect& picture) {
    int scale = note_scale(picture.h);
    if (note_text_.empty() || !draw_note_) {
        note_ = NoteImage{};
    } else if (scale != note_scale_ || picture.w != note_room_ || note_.argb.empty()) {
        note_ = draw_note_(note_text_, scale, picture.w);
        note_texture_fresh_ = false;
    }
    note_scale_ = scale;
    note_room_ = picture.w;
    note_at_ = note_place(picture, note_, scale);
    // Only where the picture is under all of it (a window too small for it has none).
    if (note_at_.y + note_at_.h > picture.y + picture.h) note_ = NoteImage{}, note_at_ = {};
}

void FrameRenderer::present_to_surface(const uint32_t* rgb, int width, int height) {
    // A resize makes a new surface: fetched at each present.
    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    if (!surface) return;
    shown_ = visible(surface->w, surface->h);
    dest_ = place(width, height, shown_);
    if (dest_.w <= 0) return;
    make_note(dest_);
    if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return;
    bool fresh = surface->w != surface_w_ || surface->h != surface_h_;
    if (fresh) {
        SDL_FillRect(surface, nullptr, 0); // the bars
        surface_w_ = surface->w;
        surface_h_ = surface->h;
    }
    bool all = fresh || redraw_all_;
    redraw_all_ = false;
    // The rows under the note are scaled again at every present, to draw it over a fresh
    // picture; and once more when it has gone.
    std::vector<RowBand> also;
    if (note_at_.h) also.push_back({note_at_.y - dest_.y, note_at_.y - dest_.y + note_at_.h});
    if (note_before_.h)
        also.push_back({note_before_.y - dest_.y, note_before_.y - dest_.y + note_before_.h});
    scaler_.set_scanlines(scale_ == front::PictureScale::crt);
    auto* origin = static_cast<uint8_t*>(surface->pixels) + size_t(dest_.y) * surface->pitch +
                   size_t(dest_.x) * sizeof(uint32_t);
    const auto& bands =
        scaler_.scale_changes(rgb, width, height, reinterpret_cast<uint32_t*>(origin), dest_.w,
                              dest_.h, surface->pitch, all, also);
    if (note_at_.h)
        blend_note(note_, note_at_, static_cast<uint32_t*>(surface->pixels), surface->w,
                   surface->h, surface->pitch);
    note_before_ = note_at_;
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    if (all) {
        SDL_UpdateWindowSurface(window_); // the bars too
        return;
    }
    update_rects_.clear();
    for (const RowBand& b : bands)
        update_rects_.push_back({dest_.x, dest_.y + b.first, dest_.w, b.last - b.first});
    if (!update_rects_.empty())
        SDL_UpdateWindowSurfaceRects(window_, update_rects_.data(), int(update_rects_.size()));
}

void FrameRenderer::redraw_all() {
    redraw_all_ = true;
}

void FrameRenderer::set_output_size(int width, int height) {
    if (width == output_w_ && height == output_h_) return;
    output_w_ = width;
    output_h_ = height;
    redraw_all_ = true;
    surface_w_ = surface_h_ = 0; // the bars again
}

void FrameRenderer::set_scale(front::PictureScale scale) {
    if (scale == scale_) return;
    scale_ = scale;
    redraw_all_ = true;
    surface_w_ = surface_h_ = 0; // the bars change with the picture's size
}

void FrameRenderer::set_note(const std::string& text, NoteDrawer draw) {
    if (text == note_text_ && draw == draw_note_) return;
    note_text_ = text;
    draw_note_ = draw;
    note_ = NoteImage{};
}

Rect FrameRenderer::visible(int out_w, int out_h) const {
    if (output_w_ <= 0 || output_h_ <= 0) return {0, 0, out_w, out_h};
    Rect r{0, 0, std::min(output_w_, out_w), std::min(output_h_, out_h)};
    // OpenGL counts rows from the bottom: what shows of a drawable larger than the window
    // is SDL's bottom left.
    if (renderer_ && std::strncmp(name_, "opengl", 6) == 0) r.y = out_h - r.h;
    return r;
}

void FrameRenderer::destroy() {
    forget_textures();
    surface_ = false;
    if (renderer_) SDL_DestroyRenderer(renderer_);
    renderer_ = nullptr;
    window_ = nullptr;
}

void FrameRenderer::forget_textures() {
    for (SDL_Texture** t :
         {&source_, &scaled_, &crt_, &glow_, &keep_, &from_above_, &from_below_, &note_texture_}) {
        if (*t) SDL_DestroyTexture(*t);
        *t = nullptr;
    }
    source_w_ = source_h_ = 0;
    prescale_ = Prescale{0, 0};
    crt_w_ = crt_h_ = crt_rows_ = 0;
    note_texture_fresh_ = false;
    surface_w_ = surface_h_ = 0; // draw the bars again
}

bool FrameRenderer::ensure_textures(int width, int height) {
    if (!source_ || width != source_w_ || height != source_h_) {
        if (source_) SDL_DestroyTexture(source_);
        source_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                                    width, height);
        if (!source_) return false;
        SDL_SetTextureScaleMode(source_, SDL_ScaleModeNearest);
        source_w_ = width;
        source_h_ = height;
        prescale_ = Prescale{0, 0};
    }
    if (scale_ == front::PictureScale::integer) return true; // straight from the source
    Prescale want = prescale_for(width, height, dest_);
    if (!scaled_ || want.x != prescale_.x || want.y != prescale_.y) {
        if (scaled_) SDL_DestroyTexture(scaled_);
        scaled_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_TARGET,
                                    width * want.x, height * want.y);
        if (!scaled_) return false;
        SDL_SetTextureScaleMode(scaled_, SDL_ScaleModeLinear);
        prescale_ = want;
    }
    return true;
}

namespace {

// A texture one pixel wide with a grey level per row, 255 for a weight of 256.
SDL_Texture* row_levels(SDL_Renderer* renderer, const std::vector<RowMix>& rows,
                        uint16_t (*weight)(const RowMix&, int row)) {
    std::vector<uint32_t> pixels(rows.size());
    for (size_t j = 0; j < rows.size(); ++j) {
        uint32_t level = std::min<uint32_t>(255, weight(rows[j], int(j)) * 255u / 256u);
        pixels[j] = level * 0x010101u;
    }
    SDL_Texture* t = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGB888,
                                       SDL_TEXTUREACCESS_STATIC, 1, int(rows.size()));
    if (!t) return nullptr;
    SDL_UpdateTexture(t, nullptr, pixels.data(), int(sizeof(uint32_t)));
    SDL_SetTextureScaleMode(t, SDL_ScaleModeNearest);
    return t;
}

} // namespace

bool FrameRenderer::ensure_crt_textures() {
    if (crt_ && crt_w_ == dest_.w && crt_h_ == dest_.h && crt_rows_ == source_h_) return true;
    for (SDL_Texture** t : {&crt_, &glow_, &keep_, &from_above_, &from_below_}) {
        if (*t) SDL_DestroyTexture(*t);
        *t = nullptr;
    }
    crt_w_ = crt_h_ = crt_rows_ = 0;
    crt_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_TARGET, dest_.w,
                             dest_.h);
    glow_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_TARGET,
                              dest_.w, dest_.h);
    // The same rows as the CPU's scanlines: a row's own light, and its neighbour's.
    std::vector<RowMix> rows = scanline_rows(source_h_, dest_.h);
    keep_ = row_levels(renderer_, rows, [](const RowMix& m, int) { return m.wa; });
    from_above_ = row_levels(renderer_, rows, [](const RowMix& m, int) {
        return m.b < m.a ? m.wb : uint16_t(0);
    });
    from_below_ = row_levels(renderer_, rows, [](const RowMix& m, int) {
        return m.b > m.a ? m.wb : uint16_t(0);
    });
    if (!crt_ || !glow_ || !keep_ || !from_above_ || !from_below_) return false;
    SDL_SetTextureBlendMode(keep_, SDL_BLENDMODE_MOD);
    SDL_SetTextureBlendMode(from_above_, SDL_BLENDMODE_MOD);
    SDL_SetTextureBlendMode(from_below_, SDL_BLENDMODE_MOD);
    SDL_SetTextureBlendMode(glow_, SDL_BLENDMODE_ADD);
    crt_w_ = dest_.w;
    crt_h_ = dest_.h;
    crt_rows_ = source_h_;
    return true;
}

// The scanlines: the picture times each row's own light, plus the picture a row lower
// (and a row higher) times the light that glows in from the row above (below).
void FrameRenderer::draw_crt() {
    SDL_Rect whole{0, 0, dest_.w, dest_.h};
    SDL_SetRenderTarget(renderer_, crt_);
    SDL_RenderCopy(renderer_, scaled_, nullptr, &whole);
    SDL_RenderCopy(renderer_, keep_, nullptr, &whole);
    float line = float(dest_.h) / float(source_h_);
    for (int side : {1, -1}) {
        SDL_SetRenderTarget(renderer_, glow_);
        SDL_RenderClear(renderer_);
        SDL_FRect shifted{0, float(side) * line, float(dest_.w), float(dest_.h)};
        SDL_RenderCopyF(renderer_, scaled_, nullptr, &shifted);
        SDL_RenderCopy(renderer_, side > 0 ? from_above_ : from_below_, nullptr, &whole);
        SDL_SetRenderTarget(renderer_, crt_);
        SDL_RenderCopy(renderer_, glow_, nullptr, &whole);
    }
    SDL_SetRenderTarget(renderer_, nullptr);
}

void FrameRenderer::draw_note_texture() {
    if (!note_at_.h) return;
    if (!note_texture_fresh_ || !note_texture_) {
        if (note_texture_) SDL_DestroyTexture(note_texture_);
        note_texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888,
                                          SDL_TEXTUREACCESS_STATIC, note_.width, note_.height);
        if (!note_texture_) return;
        SDL_UpdateTexture(note_texture_, nullptr, note_.argb.data(),
                          note_.width * int(sizeof(uint32_t)));
        SDL_SetTextureBlendMode(note_texture_, SDL_BLENDMODE_BLEND);
        SDL_SetTextureScaleMode(note_texture_, SDL_ScaleModeNearest);
        note_texture_fresh_ = true;
    }
    SDL_Rect at{note_at_.x, note_at_.y, note_at_.w, note_at_.h};
    SDL_RenderCopy(renderer_, note_texture_, nullptr, &at);
}

void FrameRenderer::present(const uint32_t* rgb, int width, int height) {
    if (surface_) {
        present_to_surface(rgb, width, height);
        return;
    }
    if (!renderer_) return;
    int out_w = 0, out_h = 0;
    if (SDL_GetRendererOutputSize(renderer_, &out_w, &out_h) != 0) return;
    shown_ = visible(out_w, out_h);
    dest_ = place(width, height, shown_);
    if (dest_.w <= 0 || !ensure_textures(width, height)) return;
    make_note(dest_);
    SDL_UpdateTexture(source_, nullptr, rgb, width * int(sizeof(uint32_t)));
    SDL_Rect dest{dest_.x, dest_.y, dest_.w, dest_.h};
    if (scale_ == front::PictureScale::integer) {
        SDL_RenderClear(renderer_);
        SDL_RenderCopy(renderer_, source_, nullptr, &dest);
    } else {
        SDL_SetRenderTarget(renderer_, scaled_);
        SDL_RenderCopy(renderer_, source_, nullptr, nullptr);
        bool crt = scale_ == front::PictureScale::crt && ensure_crt_textures();
        if (crt) draw_crt();
        SDL_SetRenderTarget(renderer_, nullptr);
        SDL_RenderClear(renderer_);
        SDL_RenderCopy(renderer_, crt ? crt_ : scaled_, nullptr, &dest);
    }
    draw_note_texture();
    SDL_RenderPresent(renderer_);
}

} // namespace machine::sdl
