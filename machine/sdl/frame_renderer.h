// Puts a picture into an SDL window: the renderer chosen for low CPU use, then the scale
// into the window (sharp-bilinear at 4:3, whole multiples, or with scanlines), and a note
// over it. Shared by the game's window and the bare window that measures what
// presenting alone costs.
#pragma once
#include <SDL.h>

#include <cstdint>
#include <string>
#include <vector>

#include "machine/front/settings.h"
#include "machine/sdl/layout.h"
#include "machine/sdl/note_image.h"
#include "machine/sdl/sharp_scale.h"

namespace machine::sdl {

class FrameRenderer {
  public:
    // False (with SDL's error) when the window has no way to draw at all. With `vsync`, a
    // renderer that can waits for the display's refresh to show a frame (vsync() says
    // whether it does).
    bool create(SDL_Window* window, bool vsync = false);
    void destroy();

    // Shows `rgb` (0x00RRGGBB, row-major, `width` x `height`) in the window, at the
    // scale chosen, with the note over it.
    void present(const uint32_t* rgb, int width, int height);
    // The textures were lost (a device reset): make them again at the next present.
    void forget_textures();
    // The window was uncovered or resized: the next present draws all of it, not only
    // what changed.
    void redraw_all();
    // The window's real size in output pixels where SDL's differs (a fullscreen that no
    // window manager carried out); 0 x 0 for SDL's own.
    void set_output_size(int width, int height);
    void set_scale(front::PictureScale scale);
    // The note over the picture from the next present ("" for none), drawn by `draw` for
    // the picture's size (the bare window has no notes).
    using NoteDrawer = NoteImage (*)(const std::string& text, int scale, int max_width);
    void set_note(const std::string& text, NoteDrawer draw);
    const std::string& note() const { return note_text_; }

    // Where the picture lies in the part of the window that shows, in output pixels, as
    // at the last present.
    Rect picture_rect() const { return {dest_.x - shown_.x, dest_.y - shown_.y, dest_.w, dest_.h}; }
    const char* name() const { return name_; }
    bool software() const { return software_; }
    bool vsync() const { return vsync_; }

  private:
    bool ensure_textures(int width, int height);
    bool ensure_crt_textures();
    bool use_window_surface();
    void present_to_surface(const uint32_t* rgb, int width, int height);
    void draw_crt();
    void draw_note_texture();
    void make_note(const Rect& picture);
    // The part of SDL's output that the window shows, where its real size is smaller.
    Rect visible(int out_w, int out_h) const;
    Rect place(int width, int height, const Rect& area) const;

    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* source_ = nullptr; // the picture, nearest
    SDL_Texture* scaled_ = nullptr; // the integer pre-scale, smoothed onto the output
    int source_w_ = 0, source_h_ = 0;
    Prescale prescale_;
    // Scanlines: the picture drawn at its size, the light each row keeps (multiplied),
    // and the glow from the rows above and below (added).
    SDL_Texture* crt_ = nullptr;
    SDL_Texture* glow_ = nullptr;
    SDL_Texture* keep_ = nullptr;
    SDL_Texture* from_above_ = nullptr;
    SDL_Texture* from_below_ = nullptr;
    int crt_w_ = 0, crt_h_ = 0, crt_rows_ = 0;
    SDL_Texture* note_texture_ = nullptr;
    bool note_texture_fresh_ = false;
    Rect dest_, shown_;
    const char* name_ = "";
    bool software_ = false;
    bool vsync_ = false;
    front::PictureScale scale_ = front::PictureScale::sharp;
    // Without graphics hardware: the scale on the CPU, straight into the window's own
    // pixels, which the display copies from shared memory.
    bool surface_ = false;
    SharpScaler scaler_;
    int surface_w_ = 0, surface_h_ = 0;
    bool redraw_all_ = true;
    std::vector<SDL_Rect> update_rects_;
    int output_w_ = 0, output_h_ = 0; // set_output_size's
    // The note: its words, the image drawn for the picture's size, and where it went.
    std::string note_text_;
    NoteDrawer draw_note_ = nullptr;
    NoteImage note_;
    int note_scale_ = 0, note_room_ = 0;
    Rect note_at_, note_before_;
    std::vector<RowBand> note_rows_;
};

} // namespace machine::sdl
