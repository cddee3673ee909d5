// The renderer and the sharp-bilinear scale. A hardware renderer is used when there is
// real graphics hardware: the pre-scale and the smooth scale are its texture copies.
// Where OpenGL is only a software rasteriser, the scale is done here into the window's
// own pixels: a renderer on the CPU would spend most of a core on its general smooth
// stretch. Presents never wait for vsync: the game paces itself by its own 70.086 Hz
// retrace.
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

bool FrameRenderer::create(SDL_Window* window) {
    window_ = window;
    SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
    const char* asked = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
    bool software = asked ? SDL_strcasecmp(asked, "software") == 0 : !core::host_system::graphics_device_present();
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
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(renderer_, &info) == 0) {
        name_ = info.name;
        software_ = info.flags & SDL_RENDERER_SOFTWARE;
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

void FrameRenderer::present_to_surface(const uint32_t* rgb, int width, int height) {
    // A resize makes a new surface: fetched at each present.
    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    if (!surface) return;
    dest_ = letterbox_in(visible(surface->w, surface->h));
    if (dest_.w <= 0) return;
    if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return;
    bool fresh = surface->w != surface_w_ || surface->h != surface_h_;
    if (fresh) {
        SDL_FillRect(surface, nullptr, 0); // the bars
        surface_w_ = surface->w;
        surface_h_ = surface->h;
    }
    bool all = fresh || redraw_all_;
    redraw_all_ = false;
    auto* origin = static_cast<uint8_t*>(surface->pixels) + size_t(dest_.y) * surface->pitch +
                   size_t(dest_.x) * sizeof(uint32_t);
    const auto& bands =
        scaler_.scale_changes(rgb, width, height, reinterpret_cast<uint32_t*>(origin), dest_.w,
                              dest_.h, surface->pitch, all);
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
    if (source_) SDL_DestroyTexture(source_);
    if (scaled_) SDL_DestroyTexture(scaled_);
    source_ = scaled_ = nullptr;
    source_w_ = source_h_ = 0;
    prescale_ = Prescale{0, 0};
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

void FrameRenderer::present(const uint32_t* rgb, int width, int height) {
    if (surface_) {
        present_to_surface(rgb, width, height);
        return;
    }
    if (!renderer_) return;
    int out_w = 0, out_h = 0;
    if (SDL_GetRendererOutputSize(renderer_, &out_w, &out_h) != 0) return;
    dest_ = letterbox_in(visible(out_w, out_h));
    if (dest_.w <= 0 || !ensure_textures(width, height)) return;
    SDL_UpdateTexture(source_, nullptr, rgb, width * int(sizeof(uint32_t)));
    SDL_SetRenderTarget(renderer_, scaled_);
    SDL_RenderCopy(renderer_, source_, nullptr, nullptr);
    SDL_SetRenderTarget(renderer_, nullptr);
    SDL_RenderClear(renderer_);
    SDL_Rect dest{dest_.x, dest_.y, dest_.w, dest_.h};
    SDL_RenderCopy(renderer_, scaled_, nullptr, &dest);
    SDL_RenderPresent(renderer_);
}

} // namespace machine::sdl
