#pragma once
// `OGL_framebuffer`: an off-screen render target, a texture (four for a G-buffer) in a slot of
// the texture manager that drawing can be redirected into and that can afterwards be drawn or
// blitted elsewhere. With frame-buffer objects drawing goes straight into the texture; without
// them, or after one failed to complete, the pass is drawn into the frame buffer already bound
// at a size that fits the window and copied into the texture at its end. While a pass is open
// the window record `wins` describes the target, so the 2-D and viewport code draws into it
// unchanged. Passes into different targets nest like brackets. Main thread, GL context current.
//
// Use: construct once GL and the capability record are up; begin_render, set the viewport and
// projection from `wins` (OGL_screensize / OGL_viewport type 2), draw, end_render on the same
// object; then use the texture slot or blit_to.
#include <string>

class OGL_framebuffer {
 public:
  // slot / tex_flags: the colour texture's slot and flag word (low four bits the format, 7 a
  // depth texture; 0x20 mipmaps; 0x1000 float). flags: 1 make a depth render buffer unless
  // depth_rb names one; 2 the same for a depth-and-stencil buffer; 4 G-buffer (slots slot..+3);
  // 8 a depth texture in slot + 1. 4 and 8 together would share slot + 1: refused (crash alert).
  // The name labels the textures and log lines; the object keeps its own copy.
  OGL_framebuffer(int slot, int tex_flags, int flags, int width, int height, unsigned depth_rb,
                  unsigned depth_stencil_rb, const char* name);
  // Deletes the frame-buffer object and the render buffers it made (only while frame-buffer
  // objects are on and a GL context is current). The textures stay in their slots.
  ~OGL_framebuffer();
  OGL_framebuffer(const OGL_framebuffer&) = delete;
  OGL_framebuffer& operator=(const OGL_framebuffer&) = delete;

  // The next pass remakes the textures when their size differs.
  void set_render_size(int width, int height);
  // Opens a pass; use_fbo non-zero asks for the frame-buffer path. An incomplete frame-buffer
  // object is logged (fbo_status), frame-buffer objects go off for the run (one notice) and the
  // same pass goes on along the copy path.
  void begin_render(int use_fbo);
  // Closes the pass opened by this object's last begin_render and restores what it found.
  void end_render();
  // Copies this target's colour texture onto `target`, or with null onto the window's frame
  // buffer (blit path) or whatever is bound (drawing path).
  void blit_to(OGL_framebuffer* target);

  // What is being drawn: 0 nothing or an ordinary target, 1 a float target, 2 a G-buffer; and
  // the target, or null. Read by the legacy shader and the alert box.
  static int mTypeNow;
  static OGL_framebuffer* mObjNow;

  unsigned mFBO = 0;
  unsigned mDepthRB = 0;
  unsigned mDepthStencilRB = 0;
  int mOldFBO = 0;
  int mUseFBO = 0;
  int mTexSlot = 0;
  int mTexFlags = 0;
  int mWantX = 0, mWantY = 0;
  int mDrawX = 0, mDrawY = 0;
  int mTexMade = 0;
  int mGBuffer = 0;
  int mDepthTex = 0;
  int mOwnDepthRB = 0, mOwnDepthStencilRB = 0;
  std::string mName;
  int mSavedType = 0;
  OGL_framebuffer* mSavedObj = nullptr;
  float mSavedExtent[4] = {0, 0, 0, 0};
  float mSavedOffsetX = 0;
  float mSavedPixelX = 0, mSavedPixelY = 0;
  // 1 while the pass in progress draws through the frame-buffer object: its end must bind the
  // outer frame buffer again even if frame-buffer objects were switched off meanwhile.
  int mPassOnFBO = 0;

  // The kind of a target: 2 for a G-buffer, else 1 for a float texture, else 0; 0 for null.
  static int kind_of(const OGL_framebuffer* f);

 private:
  void begin_pass(int use_fbo);
  void make_textures();
  void attach();
};

// Logs the frame buffer now bound and its attachments, and returns the token name of status.
std::string fbo_status(const char* name, int status);
