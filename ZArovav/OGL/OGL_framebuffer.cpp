/*
 * Redirects drawing into texture slots, either through a frame-buffer object or, without one, into
 * the window, whose pixels end_render copies into a slot texture. On the frame-buffer path the
 * texture manager makes the textures: one at the slot, four for a G-buffer, and a depth texture at
 * slot + 1. The statics mTypeNow and mObjNow record the target being drawn into. begin_render
 * saves them and the window's view fields and end_render restores both, so passes can nest, but
 * each begin_render must be matched by end_render on the same object. blit_to copies a target's
 * picture to another target or to the window, by a frame-buffer blit when both sides qualify and
 * by drawing a textured quad otherwise. fbo_status logs the attachments of the bound frame buffer.
 */
#include "OGL_framebuffer.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/glx.h>

#include "OGL_extensions.h"
#include "OGL_legacy_shader.h"
#include "OGL_shader.h"
#include "OGL_state.h"
#include "OGL_tokens.h"
#include "OGL_view.h"
#include "TEX_bind.h"
#include "UTL_stats.h"
#include "hl_alert.h"
#include "hl_types.h"
#include "tman.h"
#include "wins.h"

// Kind of the target being drawn into: 0 or 1 from bit 12 of its texture flags, 2 for a G-buffer,
// and 0 outside any pass (the same as kind_of(nullptr)).
int OGL_framebuffer::mTypeNow = 0;
// Target of the innermost open pass, null outside passes; end_render puts back the enclosing
// pass's target.
OGL_framebuffer* OGL_framebuffer::mObjNow = nullptr;

namespace {
// Name of the frame buffer bound now, 0 when drawing goes to the window's own.
GLint current_fbo() {
  GLint b = 0;
  glGetIntegerv(GL_FRAMEBUFFER_BINDING_EXT, &b);
  return b;
}

void bind_fbo(GLenum target, GLuint name) { glExt.glBindFramebufferEXT(target, name); }

// Flag words of the textures a target makes.
const int kCopyTexBits = 0x40200;
// OR-ed into the target's own texture flags; kCopyTexBits serves the copy path instead.
const int kFboTexBits = 0x42200;
// Used as the whole flag word of the slot + 1 depth texture and never combined with mTexFlags.
const int kDepthTexFlags = 0x42207;
}  // namespace

// Gives the same values begin_pass stores in mTypeNow; blit_to only blits between targets of equal
// kind.
int OGL_framebuffer::kind_of(const OGL_framebuffer* f) {
  if (!f) return 0;
  if (f->mGBuffer) return 2;
  return (f->mTexFlags >> 12) & 1;
}

// A nonzero depth_rb or depth_stencil_rb is used as given and left to its owner, never deleted
// here. Flag bit 1 or 2 with a zero name makes an owned renderbuffer, bit 4 makes a G-buffer and
// bit 8 adds a depth texture. Without frame-buffer support no GL names are generated.
OGL_framebuffer::OGL_framebuffer(int slot, int tex_flags, int flags, int width, int height,
                                 unsigned depth_rb, unsigned depth_stencil_rb, const char* name)
    : mDepthRB(depth_rb),
      mDepthStencilRB(depth_stencil_rb),
      mTexSlot(slot),
      mTexFlags(tex_flags),
      mWantX(width),
      mWantY(height),
      mName(name ? name : "") {
  // A G-buffer's second target and the depth texture would share slot + 1.
  if ((flags & 4) && (flags & 8))
    MACIBM_alert(0, "A frame buffer cannot be both a G-buffer and carry a depth texture.", mName,
                 "", "", t_crash);
  if (glExt.framebuf_avail) {
    GLuint n = 0;
    glExt.glGenFramebuffersEXT(1, &n);
    mFBO = n;
    // Example: flags 1 with depth_rb 0 generates a depth renderbuffer and marks it owned, so the
    // destructor deletes it.
    if ((flags & 1) && mDepthRB == 0) {
      glExt.glGenRenderbuffersEXT(1, &n);
      mDepthRB = n;
      mOwnDepthRB = 1;
    }
    if ((flags & 2) && mDepthStencilRB == 0) {
      glExt.glGenRenderbuffersEXT(1, &n);
      mDepthStencilRB = n;
      mOwnDepthStencilRB = 1;
    }
    // Binding a generated name once makes it a real object.
    if (mFBO) {
      // Restoring the old binding keeps construction from changing where current drawing goes.
      GLint old = current_fbo();
      bind_fbo(GL_FRAMEBUFFER_EXT, mFBO);
      bind_fbo(GL_FRAMEBUFFER_EXT, (GLuint)old);
    }
    // Each renderbuffer is bound once and the renderbuffer binding is left at 0.
    for (GLuint rb : {mDepthRB, mDepthStencilRB})
      if (rb) {
        glExt.glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, rb);
        glExt.glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, 0);
      }
  }
  // Set after the alert check and only ever tested for being nonzero.
  mGBuffer = flags & 4;
  mDepthTex = flags & 8;
}

OGL_framebuffer::~OGL_framebuffer() {
  // Without frame-buffer support or a current GLX context nothing is deleted. Renderbuffers passed
  // in are never deleted here.
  if (!glExt.framebuf_avail || !glXGetCurrentContext()) return;
  if (mFBO) {
    GLuint n = mFBO;
    glExt.glDeleteFramebuffersEXT(1, &n);
  }
  if (mOwnDepthRB && mDepthRB) {
    GLuint n = mDepthRB;
    glExt.glDeleteRenderbuffersEXT(1, &n);
  }
  if (mOwnDepthStencilRB && mDepthStencilRB) {
    GLuint n = mDepthStencilRB;
    glExt.glDeleteRenderbuffersEXT(1, &n);
  }
}

// Only records the size. The next frame-buffer pass finds that the slot texture's size differs,
// then remakes the textures and attachments.
void OGL_framebuffer::set_render_size(int width, int height) {
  mWantX = width;
  mWantY = height;
}

// Textures get no data and take the wanted size. Their names are "fbo-" plus the target's name
// plus a suffix, so a target named "sky" gets "fbo-sky-fbo". G-buffer targets fill slots mTexSlot
// to mTexSlot + 3, with per-target flags when texture_rg exists and 0x47602 for all four
// otherwise.
void OGL_framebuffer::make_textures() {
  const std::string base = "fbo-" + mName;
  if (mGBuffer) {
    const bool rg = glExt.texture_rg != 0;
    const struct {
      const char* suffix;
      int rg_flags;
    } targets[4] = {{"-fbo_gbuf1_alb", 0x46602},
                    {"-fbo_gbuf1_pos", 0x4760A},
                    {"-fbo_gbuf2_nrm", 0x4760A},
                    {"-fbo_gbuf3_lit", 0x46602}};
    for (int i = 0; i < 4; ++i)
      tman.load_texture_mem_idx(mTexSlot + i, rg ? targets[i].rg_flags : 0x47602, nullptr, mWantX,
                                mWantY, base + targets[i].suffix);
  } else {
    tman.load_texture_mem_idx(mTexSlot, mTexFlags | kFboTexBits, nullptr, mWantX, mWantY,
                              base + "-fbo");
  }
  // Slot + 1 is also a G-buffer slot, which is why the constructor rejects flags with both 4 and
  // 8.
  if (mDepthTex)
    tman.load_texture_mem_idx(mTexSlot + 1, kDepthTexFlags, nullptr, mWantX, mWantY,
                              base + "-fbo_depth_tex");
}

// Leaves this target's frame buffer bound. Slots the texture manager does not know attach name 0.
// Renderbuffer storage is allocated again on every call at the current wanted size.
void OGL_framebuffer::attach() {
  auto tex_name = [](int slot) -> GLuint {
    TEX_obj* o = tman.get_known_obj(slot);
    return o ? o->gl_name.load() : 0;
  };
  bind_fbo(GL_FRAMEBUFFER_EXT, mFBO);
  // Low four bits of 7: the slot texture becomes the depth attachment, and colour drawing and
  // reading are switched off.
  if ((mTexFlags & 0x0F) == 7) {
    glDrawBuffer(GL_NONE);
    glReadBuffer(GL_NONE);
    glExt.glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT, GL_TEXTURE_2D,
                                    tex_name(mTexSlot), 0);
  } else {
    glExt.glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D,
                                    tex_name(mTexSlot), 0);
    if (mGBuffer)
      for (int i = 1; i < 4; ++i)
        glExt.glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT + i,
                                        GL_TEXTURE_2D, tex_name(mTexSlot + i), 0);
    if (mDepthTex)
      glExt.glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT, GL_TEXTURE_2D,
                                      tex_name(mTexSlot + 1), 0);
    if (mDepthRB) {
      glExt.glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, mDepthRB);
      glExt.glRenderbufferStorageEXT(GL_RENDERBUFFER_EXT, GL_DEPTH_COMPONENT24, mWantX, mWantY);
      glExt.glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, 0);
      glExt.glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT,
                                         GL_RENDERBUFFER_EXT, mDepthRB);
    }
  }
  // Attached to both stencil and depth after everything above, so it replaces any depth attachment
  // made there.
  if (mDepthStencilRB) {
    glExt.glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, mDepthStencilRB);
    glExt.glRenderbufferStorageEXT(GL_RENDERBUFFER_EXT, GL_DEPTH24_STENCIL8_EXT, mWantX, mWantY);
    glExt.glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, 0);
    glExt.glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_STENCIL_ATTACHMENT_EXT,
                                       GL_RENDERBUFFER_EXT, mDepthStencilRB);
    glExt.glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT,
                                       GL_RENDERBUFFER_EXT, mDepthStencilRB);
  }
  // Without glDrawBuffersARB only attachment 0 receives drawing.
  if (mGBuffer && glExt.glDrawBuffersARB) {
    const GLenum bufs[4] = {GL_COLOR_ATTACHMENT0_EXT, GL_COLOR_ATTACHMENT1_EXT,
                            GL_COLOR_ATTACHMENT2_EXT, GL_COLOR_ATTACHMENT3_EXT};
    glExt.glDrawBuffersARB(4, bufs);
  }
}

// The outer state is saved here once, because begin_pass calls itself again when a frame-buffer
// object fails.
void OGL_framebuffer::begin_render(int use_fbo) {
  mSavedType = mTypeNow;
  mSavedObj = mObjNow;
  begin_pass(use_fbo);
}

// Everything of begin_render after recording what it found, so that the copy-path repeat after
// a failed frame-buffer object keeps the outer state for end_render.
void OGL_framebuffer::begin_pass(int use_fbo) {
  mTypeNow = mGBuffer ? 2 : (mTexFlags >> 12) & 1;
  mUseFBO = use_fbo;
  mObjNow = this;
  mDrawX = mWantX;
  mDrawY = mWantY;
  mPassOnFBO = 0;

  // Frame-buffer path; mOldFBO is what end_render binds back.
  if (glExt.framebuf_avail && use_fbo) {
    mOldFBO = 0;
    mOldFBO = current_fbo();
    // A resize, a texture the manager dropped, or an object not yet attached (mTexMade 0) each
    // forces textures and attachments to be made anew.
    bool ready = tman.tex_loaded(mTexSlot) && (int)tman.tex_dx_tot(mTexSlot) == mWantX &&
                 (int)tman.tex_dy_tot(mTexSlot) == mWantY && mTexMade;
    if (ready) {
      bind_fbo(GL_FRAMEBUFFER_EXT, mFBO);
    } else {
      mTexMade = 1;
      make_textures();
      attach();
      GLenum status = glExt.glCheckFramebufferStatusEXT(GL_FRAMEBUFFER_EXT);
      // On an incomplete frame buffer: log it, restore the old binding and delete the object. mFBO
      // 0 and mTexMade 0 then keep blit_to from blitting from this target.
      if (status != GL_FRAMEBUFFER_COMPLETE_EXT) {
        fbo_status(mName.c_str(), (int)status);
        // Back to the frame buffer this pass found: the window's, or the enclosing pass's
        // target, which the copy path then draws into.
        bind_fbo(GL_FRAMEBUFFER_EXT, (GLuint)mOldFBO);
        GLuint n = mFBO;
        glExt.glDeleteFramebuffersEXT(1, &n);
        mFBO = 0;
        mTexMade = 0;
        glExt.framebuf_failed();
        // Calls begin_pass rather than begin_render, so the saved outer type and object are not
        // overwritten by this pass's own values.
        begin_pass(0);
        return;
      }
    }
    mPassOnFBO = 1;
  } else {
    while (mDrawX > wins.pix_dx && mDrawX > 1) mDrawX >>= 1;
    while (mDrawY > wins.pix_dy && mDrawY > 1) mDrawY >>= 1;
    // On the copy path the size is halved until it fits the window. For example, 2048 x 1024 in a
    // 1920 x 1080 window becomes 1024 x 1024. The copy texture is remade only when its size
    // differs.
    if (!tman.tex_loaded(mTexSlot) || (int)tman.tex_dx_tot(mTexSlot) != mDrawX ||
        (int)tman.tex_dy_tot(mTexSlot) != mDrawY)
      tman.load_texture_mem_idx(mTexSlot, mTexFlags | kCopyTexBits, nullptr, mDrawX, mDrawY,
                                "fbo-" + mName + "-copytex");
  }

  // The window's view is saved and replaced by the whole target. The pixel sizes are kept as
  // floats and cast back to int when restored.
  mSavedExtent[0] = wins.view_x0;
  mSavedExtent[1] = wins.view_y0;
  mSavedExtent[2] = wins.view_dx;
  mSavedExtent[3] = wins.view_dy;
  mSavedOffsetX = wins.design_x0;
  mSavedPixelX = (float)wins.pix_dx;
  mSavedPixelY = (float)wins.pix_dy;
  wins.pix_dx = mDrawX;
  wins.pix_dy = mDrawY;
  wins.view_x0 = 0;
  wins.view_y0 = 0;
  wins.view_dx = (float)mDrawX;
  wins.view_dy = (float)mDrawY;
  wins.design_x0 = 0;
  TEX_reset_bind();
}

// Restores the view and the enclosing pass's target before unbinding, so a nested pass hands
// drawing back to its outer target.
void OGL_framebuffer::end_render() {
  g_fbo_flushes.value += 1.0f;
  wins.view_x0 = mSavedExtent[0];
  wins.view_y0 = mSavedExtent[1];
  wins.view_dx = mSavedExtent[2];
  wins.view_dy = mSavedExtent[3];
  wins.design_x0 = mSavedOffsetX;
  wins.pix_dx = (int)mSavedPixelX;
  wins.pix_dy = (int)mSavedPixelY;
  mObjNow = mSavedObj;
  mTypeNow = mSavedType;
  mSavedObj = nullptr;

  // Binds back what begin_pass found. Mipmaps are regenerated only when flag bit 0x20 is set and
  // the function exists.
  if (mPassOnFBO) {
    mPassOnFBO = 0;
    bind_fbo(GL_FRAMEBUFFER_EXT, (GLuint)mOldFBO);
    if ((mTexFlags & 0x20) && glExt.glGenerateMipmapEXT) {
      OGL_setstate(1, 1, 1, 1, 1, 1);
      tman.bind_ref(mTexSlot, 0, 0);
      glExt.glGenerateMipmapEXT(GL_TEXTURE_2D);
    }
  } else {
    // Copies the lower-left mDrawX x mDrawY of the current read buffer into level 0 of the slot
    // texture; the pass's drawing must have gone there.
    OGL_setstate(1, 1, 1, 1, 1, 1);
    tman.bind_ref(mTexSlot, 0, 0);
    glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, mDrawX, mDrawY);
  }
}

// A null target means the window.
void OGL_framebuffer::blit_to(OGL_framebuffer* target) {
  // The blit reads this target's frame-buffer object, so it needs one that holds the picture
  // (a pass on the frame-buffer path), and so does the target it writes.
  auto eligible = [this, target]() {
    return glExt.frameblit_avail && glExt.framebuf_avail && !mGBuffer && mFBO && mTexMade &&
           kind_of(this) == kind_of(target);
  };
  // Gives the target its texture and frame-buffer object first, unless it is the target being
  // drawn into now.
  if (eligible() && target && target != mObjNow &&
      (!tman.tex_loaded(target->mTexSlot) || !target->mTexMade)) {
    // An empty pass gives the target its texture and frame-buffer object.
    target->begin_render(1);
    target->end_render();
  }
  // Checked again after that empty pass, since the target's frame-buffer object may have failed
  // and been deleted.
  auto can_blit = [&]() { return eligible() && (!target || (target->mFBO && target->mTexMade)); };
  if (can_blit()) {
    GLint saved = current_fbo();
    bind_fbo(GL_READ_FRAMEBUFFER_EXT, mFBO);
    if (target) {
      bind_fbo(GL_DRAW_FRAMEBUFFER_EXT, target->mFBO);
      // Scales this target's whole picture onto the target's whole size with linear filtering.
      glExt.glBlitFramebufferEXT(0, 0, mWantX, mWantY, 0, 0, target->mWantX, target->mWantY,
                                 GL_COLOR_BUFFER_BIT, GL_LINEAR);
    } else {
      bind_fbo(GL_DRAW_FRAMEBUFFER_EXT, 0);
      glExt.glBlitFramebufferEXT(0, 0, mWantX, mWantY, 0, 0, wins.pix_dx, wins.pix_dy,
                                 GL_COLOR_BUFFER_BIT, GL_LINEAR);
    }
    // Rebinding GL_FRAMEBUFFER restores both the read and the draw binding.
    bind_fbo(GL_FRAMEBUFFER_EXT, (GLuint)saved);
    return;
  }

  // Fallback: draws this target's texture as a quad over the whole viewport. It opens a pass on
  // the target only when the target is not the one being drawn into; with a null target the quad
  // goes to whatever is bound.
  bool began = false;
  if (target && target != mObjNow) {
    target->begin_render(1);
    began = true;
  }
  glPushAttrib(GL_VIEWPORT_BIT);
  OGL_screensize(2, 0, 0, 0, 0);
  const float w = (float)wins.pix_dx, h = (float)wins.pix_dy;
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  glOrtho(0, w, 0, h, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
  OGL_set_legacy_shader(1, 1, 1, 0, 1, 1);
  tman.bind_ref(mTexSlot, 0, tex_env_bind_only);
  glColor3f(1, 1, 1);
  glBegin(GL_QUADS);
  // Texture coordinates 0 to 1 stretch the whole texture over the w x h area.
  glTexCoord2f(0, 0);
  glVertex2f(0, 0);
  glTexCoord2f(0, 1);
  glVertex2f(0, h);
  glTexCoord2f(1, 1);
  glVertex2f(w, h);
  glTexCoord2f(1, 0);
  glVertex2f(w, 0);
  glEnd();
  OGL_shader::unbind_shaders();
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
  glPopMatrix();
  glPopAttrib();
  if (began) target->end_render();
}

// Writes each listed attachment's type, name, size, format and bit depths to xer, and returns the
// name of `status`.
std::string fbo_status(const char* name, int status) {
  GLint binding = current_fbo();
  const char* label = name ? name : "";
  if (!glExt.glIsFramebufferEXT((GLuint)binding)) {
    xer << "FBO " << label << " ID: " << binding << " is not a real FBO object.\n";
  } else {
    xer << "Info for FBO: " << binding << " (" << label << ")\n";
    const struct {
      GLenum point;
      const char* text;
    } points[] = {{GL_COLOR_ATTACHMENT0_EXT, "GL_COLOR_ATTACHMENT0_EXT"},
                  {GL_COLOR_ATTACHMENT1_EXT, "GL_COLOR_ATTACHMENT1_EXT"},
                  {GL_COLOR_ATTACHMENT2_EXT, "GL_COLOR_ATTACHMENT2_EXT"},
                  {GL_COLOR_ATTACHMENT3_EXT, "GL_COLOR_ATTACHMENT3_EXT"},
                  {GL_COLOR_ATTACHMENT4_EXT, "GL_COLOR_ATTACHMENT4_EXT"},
                  {GL_STENCIL_ATTACHMENT_EXT, "GL_STENCIL_ATTACHMENT_EXT"},
                  {GL_DEPTH_ATTACHMENT_EXT, "GL_DEPTH_ATTACHMENT_EXT"}};
    for (const auto& p : points) {
      GLint type = 0, obj = 0;
      glExt.glGetFramebufferAttachmentParameterivEXT(
          GL_FRAMEBUFFER_EXT, p.point, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE_EXT, &type);
      glExt.glGetFramebufferAttachmentParameterivEXT(
          GL_FRAMEBUFFER_EXT, p.point, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME_EXT, &obj);
      GLint w = 0, h = 0, fmt = 0, r = 0, g = 0, b = 0, a = 0, d = 0, s = 0;
      if (type == GL_RENDERBUFFER_EXT) {
        xer << "   Attachment " << p.text << ": GL_RENDERBUFFER " << obj << "\n";
        if (glExt.glIsRenderbufferEXT((GLuint)obj)) {
          // Leaves the renderbuffer binding at 0 afterwards rather than at its earlier value.
          glExt.glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, (GLuint)obj);
          const struct {
            GLenum what;
            GLint* out;
          } q[] = {{GL_RENDERBUFFER_WIDTH_EXT, &w},          {GL_RENDERBUFFER_HEIGHT_EXT, &h},
                   {GL_RENDERBUFFER_INTERNAL_FORMAT_EXT, &fmt}, {GL_RENDERBUFFER_RED_SIZE_EXT, &r},
                   {GL_RENDERBUFFER_GREEN_SIZE_EXT, &g},     {GL_RENDERBUFFER_BLUE_SIZE_EXT, &b},
                   {GL_RENDERBUFFER_ALPHA_SIZE_EXT, &a},     {GL_RENDERBUFFER_DEPTH_SIZE_EXT, &d},
                   {GL_RENDERBUFFER_STENCIL_SIZE_EXT, &s}};
          for (const auto& x : q)
            glExt.glGetRenderbufferParameterivEXT(GL_RENDERBUFFER_EXT, x.what, x.out);
          glExt.glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, 0);
          xer << "       " << w << " x " << h << " format = " << OGL_get_token_name((unsigned)fmt)
              << "\n";
          xer << "       Red: " << r << ", Green: " << g << ", Blue: " << b << " Alpha: " << a
              << "\n";
          xer << "       Depth bits: " << d << " Stencil: " << s << "\n";
        } else {
          xer << "       WARNING: this is not a valid Render Buffer!";
        }
      } else if (type == GL_TEXTURE) {
        xer << "   Attachment " << p.text << ": GL_TEXTURE " << obj << "\n";
        if (glIsTexture((GLuint)obj)) {
          GLint level = 0, old = 0;
          glExt.glGetFramebufferAttachmentParameterivEXT(
              GL_FRAMEBUFFER_EXT, p.point, GL_FRAMEBUFFER_ATTACHMENT_TEXTURE_LEVEL_EXT, &level);
          // Saves and restores the 2D texture binding around the queries.
          glGetIntegerv(GL_TEXTURE_BINDING_2D, &old);
          glBindTexture(GL_TEXTURE_2D, (GLuint)obj);
          const struct {
            GLenum what;
            GLint* out;
          } q[] = {{GL_TEXTURE_WIDTH, &w},        {GL_TEXTURE_HEIGHT, &h},
                   {GL_TEXTURE_INTERNAL_FORMAT, &fmt}, {GL_TEXTURE_RED_SIZE, &r},
                   {GL_TEXTURE_GREEN_SIZE, &g},   {GL_TEXTURE_BLUE_SIZE, &b},
                   {GL_TEXTURE_ALPHA_SIZE, &a},   {GL_TEXTURE_DEPTH_SIZE, &d},
                   {GL_TEXTURE_STENCIL_SIZE_EXT, &s}};
          for (const auto& x : q) glGetTexLevelParameteriv(GL_TEXTURE_2D, level, x.what, x.out);
          glBindTexture(GL_TEXTURE_2D, (GLuint)old);
          xer << "       Mip level " << level << ": " << w << " x " << h
              << " format = " << OGL_get_token_name((unsigned)fmt) << "\n";
          xer << "       Red: " << r << ", Green: " << g << ", Blue: " << b << " Alpha: " << a
              << "\n";
          xer << "       Depth bits: " << d << " Stencil: " << s << "\n";
        } else {
          xer << "       WARNING: this is nota valid texture!";
        }
      } else {
        xer << "   Attachment " << p.text << ": 0\n";
      }
    }
  }
  xer.flush();
  // Only the status name is returned; the attachment details go only to the log.
  return OGL_get_token_name((unsigned)status);
}
