#pragma once
// `OGL_still_layer`: the bottom of a page that looks the same frame after frame (a full-window
// picture and the panels on it), painted once and then put back on the window as one quad per
// frame. Under a software renderer the panels' many small pieces cost more than the rest of a
// frame together; a page redrawn 25 times a second while an install runs would spend that on
// every frame.
//
// The painting goes to the window as usual and is then copied from the window into a texture,
// so what is put back later is exactly what the window showed: nearest sampling, one texel per
// pixel, the texture's colours replacing what is there. A layer must cover everything below it.
// Main thread, GL context current.
#include <functional>
#include <string>

class OGL_still_layer {
 public:
  OGL_still_layer() = default;
  ~OGL_still_layer();
  OGL_still_layer(const OGL_still_layer&) = delete;
  OGL_still_layer& operator=(const OGL_still_layer&) = delete;

  // Puts the layer on the window: from the texture when it holds a painting for this key and
  // this viewport, else by calling paint and keeping what it drew (not while the back buffer
  // may have an older size of the window: OGL_back_buffer_may_be_old). key names everything the
  // painting depends on besides the viewport (positions, colours, the pictures' GL names).
  // Inside an off-screen pass, or where textures must be powers of two, paint runs every time.
  void draw(const std::string& key, const std::function<void()>& paint);
  // A draw with this key here and now would put the kept painting back without painting.
  bool holds(const std::string& key) const;
  // The next draw paints again.
  void forget() { key_.clear(); }
  // How many times paint ran to be kept.
  int paintings() const { return paintings_; }

 private:
  void put() const;

  const void* context_ = nullptr;  // the GL context the texture name belongs to
  unsigned tex_ = 0;
  int width_ = 0, height_ = 0;     // the texture's size: the viewport's far corner
  int view_[4] = {0, 0, 0, 0};     // the viewport it was painted in
  std::string key_;
  int paintings_ = 0;
};
