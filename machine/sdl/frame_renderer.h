// Puts a picture into an SDL window: the renderer chosen for low CPU use, then the
// sharp-bilinear scale into the 4:3 letterbox. Shared by the game's window and the
// bare window that measures what presenting alone costs.
#pragma once
#include <SDL.h>

#include <cstdint>
#include <vector>

#include "machine/sdl/layout.h"
#include "machine/sdl/sharp_scale.h"

namespace machine::sdl {

class FrameRenderer {
  public:
    // False (with SDL's error) when the window has no way to draw at all.
    bool create(SDL_Window* window);
    void destroy();

    // Shows `rgb` (0x00RRGGBB, row-major, `width` x `height`) at 4:3 in the window.
    void present(const uint32_t* rgb, int width, int height);
    // The textures were lost (a device reset): make them again at the next present.
    void forget_textures();
    // The window was uncovered or resized: the next present draws all of it, not only
    // what changed.
    void redraw_all();
    // The window's real size in output pixels where SDL's differs (a fullscreen that no
    // window manager carried out); 0 x 0 for SDL's own.
    void set_output_size(int width, int height);

    const char* name() const { return name_; }
    bool software() const { return software_; }

  private:
    bool ensure_textures(int width, int height);
    bool use_window_surface();
    void present_to_surface(const uint32_t* rgb, int width, int height);

    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* source_ = nullptr; // the picture, nearest
    SDL_Texture* scaled_ = nullptr; // the integer pre-scale, smoothed onto the output
    int source_w_ = 0, source_h_ = 0;
    Prescale prescale_;
    Rect dest_;
    const char* name_ = "";
    bool software_ = false;
    // Without graphics hardware: the scale on the CPU, straight into the window's own
    // pixels, which the display copies from shared memory.
    bool surface_ = false;
    SharpScaler scaler_;
    int surface_w_ = 0, surface_h_ = 0;
    bool redraw_all_ = true;
    int output_w_ = 0, output_h_ = 0; // set_output_size's
    // The part of SDL's output that the window shows, where its real size is smaller.
    Rect visible(int out_w, int out_h) const;
    std::vector<SDL_Rect> update_rects_;
};

} // namespace machine::sdl
