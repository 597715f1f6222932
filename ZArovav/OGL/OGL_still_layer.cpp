#include "OGL_still_layer.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/glx.h>

#include "OGL_extensions.h"
#include "OGL_framebuffer.h"
#include "OGL_state.h"
#include "OGL_view.h"
#include "TEX_bind.h"

OGL_still_layer::~OGL_still_layer() {
  // A name of a context that is no longer current cannot be deleted from here.
  if (tex_ && context_ && glXGetCurrentContext() == context_) {
    GLuint n = tex_;
    glDeleteTextures(1, &n);
    TEX_reset_bind();
  }
}

void OGL_still_layer::draw(const std::string& key, const std::function<void()>& paint) {
  const void* context = glXGetCurrentContext();
  if (context != context_) {
    // Another context: the old name is not this one's, and may name another texture here.
    tex_ = 0;
    key_.clear();
    context_ = context;
  }
  GLint view[4];
  glGetIntegerv(GL_VIEWPORT, view);
  if (!context || OGL_framebuffer::mObjNow || !glExt.non_pots_avail || view[0] < 0 ||
      view[1] < 0 || view[2] <= 0 || view[3] <= 0) {
    paint();
    return;
  }
  bool same_view = view[0] == view_[0] && view[1] == view_[1] && view[2] == view_[2] &&
                   view[3] == view_[3];
  if (tex_ && same_view && key == key_) {
    put();
    return;
  }
  paint();
  // A back buffer that may still have an older size of the window does not hold what the
  // window shows at its size (the window was resized since it was sized): the painting is not
  // kept, and the next frame paints again.
  if (OGL_back_buffer_may_be_old()) return;
  int width = view[0] + view[2], height = view[1] + view[3];
  if (!tex_) {
    GLuint n = 0;
    glGenTextures(1, &n);
    tex_ = n;
  }
  glBindTexture(GL_TEXTURE_2D, tex_);
  if (width != width_ || height != height_) {
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    width_ = width;
    height_ = height;
  }
  // From the buffer being drawn, which is where the painting went.
  GLint read = GL_BACK, drawn = GL_BACK;
  glGetIntegerv(GL_READ_BUFFER, &read);
  glGetIntegerv(GL_DRAW_BUFFER, &drawn);
  glReadBuffer((GLenum)drawn);
  glCopyTexSubImage2D(GL_TEXTURE_2D, 0, view[0], view[1], view[0], view[1], view[2], view[3]);
  glReadBuffer((GLenum)read);
  TEX_reset_bind();
  ++paintings_;
  for (int i = 0; i < 4; ++i) view_[i] = view[i];
  key_ = key;
}

bool OGL_still_layer::holds(const std::string& key) const {
  if (!tex_ || key != key_ || glXGetCurrentContext() != context_ || OGL_framebuffer::mObjNow)
    return false;
  GLint view[4];
  glGetIntegerv(GL_VIEWPORT, view);
  return view[0] == view_[0] && view[1] == view_[1] && view[2] == view_[2] && view[3] == view_[3];
}

// The texture over the viewport, one texel per pixel: the fragment at the centre of window
// pixel x samples the centre of texel x.
void OGL_still_layer::put() const {
  OGL_setstate(1, 1, 1, al_none, 1, 1);
  glBindTexture(GL_TEXTURE_2D, tex_);
  GLint env = GL_MODULATE, mode = GL_MODELVIEW;
  glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &env);
  glGetIntegerv(GL_MATRIX_MODE, &mode);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
  float x0 = (float)view_[0], y0 = (float)view_[1], x1 = x0 + (float)view_[2],
        y1 = y0 + (float)view_[3];
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  glOrtho(x0, x1, y0, y1, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
  float w = (float)width_, h = (float)height_;
  glBegin(GL_QUADS);
  glTexCoord2f(x0 / w, y0 / h);
  glVertex2f(x0, y0);
  glTexCoord2f(x0 / w, y1 / h);
  glVertex2f(x0, y1);
  glTexCoord2f(x1 / w, y1 / h);
  glVertex2f(x1, y1);
  glTexCoord2f(x1 / w, y0 / h);
  glVertex2f(x1, y0);
  glEnd();
  glPopMatrix();
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode((GLenum)mode);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, env);
  TEX_reset_bind();
}
