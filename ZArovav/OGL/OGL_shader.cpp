/*
 * Builds GLSL programs from files in the shader folder and keeps them in use, through GL's ARB
 * shader-object entry points. Each stage's text is its file with #include directives expanded,
 * compiled behind a stage header, a preamble and the caller's prefix. The constructors fill the
 * name lists and then call init, which registers the object in `shaders`, creates the program
 * object and makes the first load. reload rebuilds from the files, either straight into the
 * program or through a candidate program that is taken over only when it links. bind, push and pop
 * share the static current_shader and stack, and the uniform setters skip GL calls through a cache
 * kept per uniform.
 */
#include "OGL_shader.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/glx.h>

#include <cstdio>

#include "OGL_extensions.h"
#include "OGL_tokens.h"
#include "UTL_stats.h"
#include "UTL_translate.h"
#include "hl_alert.h"
#include "hl_consts.h"
#include "hl_types.h"
#include "xmap.h"

// Null means no program is bound through this class. bind and unbind_shaders keep it in step with
// glUseProgramObjectARB, so a repeated bind makes no GL call.
OGL_shader* OGL_shader::current_shader = nullptr;
std::vector<OGL_shader*> OGL_shader::stack;
// Every live program: init inserts and the destructor erases, so a reload of all programs reaches
// exactly the objects that still exist.
std::set<OGL_shader*> OGL_shader::shaders;

// Registered for a debugging front-end; this program publishes no remote commands.
static UTL_remote_cmd cmd_do_pick_tex("Reload Pixel Shaders...", OGL_shader::do_reload);

namespace {

// GL calls are made only while a context is current: programs that outlive the window (a
// static family destroyed at exit) must not reach a driver that has already let go.
bool have_context() { return glXGetCurrentContext() != nullptr; }

// This is taken as the prefix when the caller gives none or an empty one, so `prefix` always holds
// some text.
const char* const kNoPrefix = "// no prefix\n";

// An include name that would leave the shader folder.
bool leaves_shader_folder(const std::string& name) {
  // An absolute name fails at once. Otherwise each '/'-separated component is tested for being
  // exactly "..". For "a/../b" the components are "a", "..", "b", and the second returns true;
  // "..x" and "x.." pass.
  if (!name.empty() && name[0] == '/') return true;
  size_t start = 0;
  // The `<=` lets the component after the last slash be tested, even an empty one; after it, start
  // becomes size + 1 and the loop ends.
  while (start <= name.size()) {
    size_t slash = name.find('/', start);
    if (slash == std::string::npos) slash = name.size();
    if (name.compare(start, slash - start, "..") == 0 && slash - start == 2) return true;
    start = slash + 1;
  }
  return false;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Texts

std::string OGL_shader_path(const std::string& name) { return rsrc_path + "/shaders/" + name; }

// These are the generated definitions every stage sees after its header: LIMITED follows
// glExt.first_gen_shaders, and HAS_GSHADER tells each stage whether the program has a geometry
// stage.
std::string OGL_shader_preamble(bool has_geometry) {
  std::string p = "#define APL 0\n#define IBM 0\n#define LIN 1\n";
  p += glExt.first_gen_shaders ? "#define LIMITED 1\n" : "#define LIMITED 0\n";
  p += has_geometry ? "#define HAS_GSHADER 1\n" : "#define HAS_GSHADER 0\n";
  return p;
}

std::string OGL_shader_stage_header(int stage) {
  // The vertex and fragment stages get "#version 120" only when glExt.glsl_version exceeds 119;
  // otherwise they compile with no version line.
  std::string version = glExt.glsl_version > 119 ? "#version 120\n" : "";
  switch (stage) {
    case 0:
      return version + "#define VSHADER 1\n#define GSHADER 0\n#define FSHADER 0\n";
    case 1:
      // The geometry stage is written against the EXT geometry-shader extension whatever GLSL
      // version the driver reports.
      return "#version 120\n#extension GL_EXT_geometry_shader4 : enable\n"
             "#extension GL_EXT_bindable_uniform : enable\n"
             "#define VSHADER 0\n#define GSHADER 1\n#define FSHADER 0\n";
    default:
      // Without the LOD extension, texture2DGradARB becomes plain texture2D and its gradient
      // arguments are dropped, so fragment files can call it either way.
      return version +
             (glExt.shad_lod_avail ? "#extension GL_ARB_shader_texture_lod : enable\n"
                                   : "#define texture2DGradARB(a,b,c,d) texture2D(a,b)\n") +
             "#define VSHADER 0\n#define GSHADER 0\n#define FSHADER 1\n";
  }
}

void do_glsl_substitutions(xmap_class* file, std::string& out, int depth) {
  // Copies the mapped bytes. A view with no data gives empty text and no directives.
  out.assign(file->begin ? file->begin : "", file->begin ? (size_t)(file->end - file->begin) : 0);
  static const std::string directive = "#include \"";
  size_t p = out.find(directive);
  while (p != std::string::npos) {
    size_t close = out.find('"', p + directive.size());
    if (close == std::string::npos) {
      xer << "Aborted #include directive because there was no closign quote.\n";
      return;
    }
    std::string name = out.substr(p + directive.size(), close - p - directive.size());
    size_t next = close + 1;
    // Each nesting level passes depth - 1, and build_into starts at 10. A directive met at depth
    // 0, as in a file that includes itself, is logged and stays in the text.
    if (depth < 1) {
      xer << "Aborted #include directive because " << name
          << " is part of an include-infinite loop, or at least too many includes.\n";
    } else if (leaves_shader_folder(name)) {
      xer << "Aborted #include directive because " << name << " is outside the shader folder.\n";
    } else {
      // The view's begin is null when the file cannot be mapped; the directive then stays as it
      // is, with no log.
      xmap_class inc(OGL_shader_path(name), 0, 0);
      if (inc.begin) {
        std::string text;
        do_glsl_substitutions(&inc, text, depth - 1);
        // The included text, already expanded one level deeper, replaces the directive from '#'
        // through the closing quote. For `#include "a.glsl"` at p = 0, the name spans 10..15,
        // close is 16, and 17 characters are replaced.
        out.replace(p, close + 1 - p, text);
        // The search resumes after the inserted text, so directives inside it are not expanded a
        // second time at this level.
        next = p + text.size();
      }
    }
    // After a directive left in place, next is just past its closing quote, so it is not found
    // again.
    p = out.find(directive, next);
  }
}

// One text GL keeps for an object (its info log or its source), whole: the length GL reports
// includes the terminating NUL, and a count written outside 0..length is held to that range.
static std::string object_text(unsigned object, GLenum length_name,
                               PFNglGetInfoLogARBPROC_T get_text) {
  GLint len = 0;
  glExt.glGetObjectParameterivARB(object, length_name, &len);
  if (len < 0) len = 0;
  // One extra zero byte keeps the buffer terminated. `written` excludes the NUL that GL counts, so
  // the string holds only the text.
  std::vector<char> buf((size_t)len + 1, 0);
  GLsizei written = 0;
  if (len > 0) get_text(object, len, &written, buf.data());
  if (written < 0) written = 0;
  if (written > len) written = len;
  return std::string(buf.data(), (size_t)written);
}

void log_shader_obj(const std::string& name, const std::string& prefix, unsigned object) {
  std::string info = object_text(object, GL_OBJECT_INFO_LOG_LENGTH_ARB, glExt.glGetInfoLogARB);
  xer << "=====" << name << "=====\n";
  xer << "   (prefix:\n" << prefix << "end prefix)\n";
  xer << info << "\n";
  // The same log goes to standard output, and both streams are flushed before any alert that
  // follows.
  std::printf("%s: %s\n", name.c_str(), info.c_str());
  std::fflush(stdout);
  xer.flush();
}

void get_shader_src(unsigned object, std::string& out) {
  out = object_text(object, GL_OBJECT_SHADER_SOURCE_LENGTH_ARB, glExt.glGetShaderSourceARB);
}

// ---------------------------------------------------------------------------------------------
// Programs

OGL_shader::OGL_shader(const char* vertex, const char* geometry, const char* fragment,
                       const char* pre, const char** uniforms, const char** attributes) {
  // A null list, or a null first entry, leaves the names empty. The names must be in place before
  // init, which sizes the location vectors and the cache from them.
  for (const char** u = uniforms; u && *u; ++u) uniform_names.push_back(*u);
  for (const char** a = attributes; a && *a; ++a) attribute_names.push_back(*a);
  init(vertex, geometry, fragment, pre);
}

OGL_shader::OGL_shader(const std::string& vertex, const std::string& geometry,
                       const std::string& fragment, const char* pre,
                       const std::vector<std::string>& uniforms,
                       const std::vector<std::string>& attributes)
    : uniform_names(uniforms), attribute_names(attributes) {
  // An empty geometry name becomes null, which init reads as no geometry stage.
  init(vertex.c_str(), geometry.empty() ? nullptr : geometry.c_str(), fragment.c_str(), pre);
}

void OGL_shader::init(const char* vertex, const char* geometry, const char* fragment,
                      const char* pre) {
  // The object is registered before the first load, so it is already in `shaders` when reload
  // runs.
  shaders.insert(this);
  // A null name gives the path of the shader folder itself.
  vshader_path = OGL_shader_path(vertex ? vertex : "");
  if (geometry) gshader_path = OGL_shader_path(geometry);
  fshader_path = OGL_shader_path(fragment ? fragment : "");
  prefix = (pre && *pre) ? pre : kNoPrefix;
  // This program object lasts as long as the shader. A reload replaces only its stage objects, so
  // the id returned by get_gl_id stays the same.
  prog = glExt.glCreateProgramObjectARB();
  vshader = gshader = fshader = 0;
  uniform_locs.assign(uniform_names.size(), 0);
  attribute_locs.assign(attribute_names.size(), 0);
  uniform_cache.assign(uniform_names.size(), uniform_cache_t());
  reload(0);
}

OGL_shader::~OGL_shader() {
  // The object leaves the registry even when no context is current, so no reload can reach it
  // after destruction.
  shaders.erase(this);
  if (!have_context()) return;
  for (unsigned h : {fshader, gshader, vshader})
    if (h) glExt.glDeleteObjectARB(h);
  if (prog) glExt.glDeleteObjectARB(prog);
}

bool OGL_shader::build_into(unsigned program, const std::string& preamble, unsigned* vs,
                            unsigned* gs, unsigned* fs, std::string* missing) {
  bool ok = true;
  struct stage_t {
    int index;
    GLenum type;
    const std::string* path;
    unsigned* handle;
  } stages[3] = {{0, GL_VERTEX_SHADER_ARB, &vshader_path, vs},
                 {1, GL_GEOMETRY_SHADER_EXT, &gshader_path, gs},
                 {2, GL_FRAGMENT_SHADER_ARB, &fshader_path, fs}};
  for (const stage_t& s : stages) {
    *s.handle = 0;
    if (s.index == 1 && gshader_path.empty()) continue;
    if (s.index == 1 && !glExt.gshader_avail) {
      // Without geometry-shader support there is no stage to compile: the program cannot be
      // built as asked.
      xer << "=====" << gshader_path << "=====\n"
          << "This GL has no geometry shaders; the program cannot be built.\n";
      // The other stages still compile, and the link is still attempted, so their logs are written
      // too.
      ok = false;
      continue;
    }
    xmap_class file(*s.path, 0, 0);
    // A missing file returns before the link. Stage objects made for earlier stages stay in their
    // handles for the caller to drop.
    if (!file.begin) {
      *missing = *s.path;
      return false;
    }
    std::string body;
    do_glsl_substitutions(&file, body, 10);
    file.close();
    std::string header = OGL_shader_stage_header(s.index);
    *s.handle = glExt.glCreateShaderObjectARB(s.type);
    // The stage header comes first because #version and #extension must open the source. The
    // preamble, the caller's prefix and the file body follow. Explicit lengths mean no terminator
    // is needed.
    const GLcharARB* texts[4] = {header.c_str(), preamble.c_str(), prefix.c_str(), body.c_str()};
    GLint lengths[4] = {(GLint)header.size(), (GLint)preamble.size(), (GLint)prefix.size(),
                        (GLint)body.size()};
    glExt.glShaderSourceARB(*s.handle, 4, texts, lengths);
    glExt.glCompileShaderARB(*s.handle);
    GLint compiled = 0;
    glExt.glGetObjectParameterivARB(*s.handle, GL_OBJECT_COMPILE_STATUS_ARB, &compiled);
    // A stage that fails to compile is still attached, so the link below runs and reports as well.
    if (!compiled) {
      log_shader_obj(*s.path, preamble + prefix, *s.handle);
      ok = false;
    }
    glExt.glAttachObjectARB(program, *s.handle);
  }
  // The EXT geometry parameters take effect when the program is linked, so they are set before
  // linking: triangles in, a triangle strip out, at most 3 vertices.
  if (*gs && glExt.gshader_avail && glExt.glProgramParameteriEXT) {
    glExt.glProgramParameteriEXT(program, GL_GEOMETRY_VERTICES_OUT_EXT, 3);
    glExt.glProgramParameteriEXT(program, GL_GEOMETRY_INPUT_TYPE_EXT, GL_TRIANGLES);
    glExt.glProgramParameteriEXT(program, GL_GEOMETRY_OUTPUT_TYPE_EXT, GL_TRIANGLE_STRIP);
  }
  glExt.glLinkProgramARB(program);
  GLint linked = 0;
  glExt.glGetObjectParameterivARB(program, GL_OBJECT_LINK_STATUS_ARB, &linked);
  if (!linked) {
    log_shader_obj(vshader_path + "+" + fshader_path, preamble + prefix, program);
    ok = false;
  }
  return ok;
}

// GL returns -1 for a name that is not active in the linked program; the uniform setters then skip
// that uniform.
void OGL_shader::read_locations() {
  for (size_t i = 0; i < attribute_names.size(); ++i)
    attribute_locs[i] = glExt.glGetAttribLocationARB(prog, attribute_names[i].c_str());
  for (size_t i = 0; i < uniform_names.size(); ++i)
    uniform_locs[i] = glExt.glGetUniformLocationARB(prog, uniform_names[i].c_str());
}

void OGL_shader::reload(int reloading) {
  const std::string preamble = OGL_shader_preamble(!gshader_path.empty());
  // A stage is detached from the given program before it is deleted; a program of 0 means only
  // delete.
  auto drop = [](unsigned program, unsigned* h) {
    if (!*h) return;
    if (program) glExt.glDetachObjectARB(program, *h);
    glExt.glDeleteObjectARB(*h);
    *h = 0;
  };
  auto missing_alert = [](const std::string& path, int type) {
    __MACIBM_alert(0, UTL_translate_string("We were unable to load the shader file:"), path, "",
                   UTL_translate_string("Re-run the Vantrel installer/updater to correct this problem."),
                   type, __FILE__, __LINE__);
  };
  auto failure_alert = [this](int type) {
    __MACIBM_alert(0, "There was a problem processing a GLSL pixel shader.",
                   "You may need to rerun the installer or update your graphics drivers.",
                   vshader_path, fshader_path, type, __FILE__, __LINE__);
  };

  if (!reloading) {
    // The first load builds straight into the program; a failure ends the run.
    for (auto& e : uniform_cache) e.kind = 0;
    // On the first load the handles are still 0 from init, so these drops do nothing.
    drop(prog, &vshader);
    drop(prog, &gshader);
    drop(prog, &fshader);
    std::string missing;
    bool ok = build_into(prog, preamble, &vshader, &gshader, &fshader, &missing);
    // A missing file ends the run through the quit alert, and it is reported before any compile or
    // link failure.
    if (!missing.empty()) missing_alert(missing, t_quit);
    read_locations();
    if (!ok) failure_alert(t_quit);
    return;
  }

  // A reload builds a candidate beside the working program and takes it over only when it
  // links: a broken file shows one notice and leaves the working program in use.
  unsigned cand = glExt.glCreateProgramObjectARB();
  unsigned vs = 0, gs = 0, fs = 0;
  std::string missing;
  bool ok = build_into(cand, preamble, &vs, &gs, &fs, &missing);
  if (!ok) {
    // A failed candidate is taken apart entirely: prog, its stage objects, its locations and its
    // cache stay as they were.
    drop(cand, &vs);
    drop(cand, &gs);
    drop(cand, &fs);
    glExt.glDeleteObjectARB(cand);
    if (!missing.empty()) missing_alert(missing, t_notice);
    else failure_alert(t_notice);
    return;
  }
  // The old stages are detached from prog and deleted, and the candidate's stages are attached in
  // their place.
  drop(prog, &vshader);
  drop(prog, &gshader);
  drop(prog, &fshader);
  for (unsigned h : {vs, gs, fs})
    if (h) glExt.glAttachObjectARB(prog, h);
  // The parameters are set again on prog because those set by build_into went to the candidate
  // program only.
  if (gs && glExt.glProgramParameteriEXT) {
    glExt.glProgramParameteriEXT(prog, GL_GEOMETRY_VERTICES_OUT_EXT, 3);
    glExt.glProgramParameteriEXT(prog, GL_GEOMETRY_INPUT_TYPE_EXT, GL_TRIANGLES);
    glExt.glProgramParameteriEXT(prog, GL_GEOMETRY_OUTPUT_TYPE_EXT, GL_TRIANGLE_STRIP);
  }
  // The same objects linked once already, so this link succeeds; relinking keeps `prog`, so
  // current_shader and the stack stay valid, and a bound program picks up the new build.
  glExt.glLinkProgramARB(prog);
  glExt.glDeleteObjectARB(cand);  // detaches the stage objects from the candidate only
  vshader = vs;
  gshader = gs;
  fshader = fs;
  // Relinking resets uniform values and can move locations, so the cache is cleared and the
  // locations are read again.
  for (auto& e : uniform_cache) e.kind = 0;
  read_locations();
}

void OGL_shader::reload_all_shaders(int reloading) {
  // A reload never adds or removes programs, but iterate over a copy all the same.
  std::vector<OGL_shader*> all(shaders.begin(), shaders.end());
  for (OGL_shader* s : all) s->reload(reloading);
}

void OGL_shader::do_reload() { reload_all_shaders(1); }

void OGL_shader::bind() {
  // Only current_shader is compared; a program bound through GL directly, outside this class, goes
  // unnoticed.
  if (current_shader == this) return;
  glExt.glUseProgramObjectARB(prog);
  current_shader = this;
}

void OGL_shader::unbind_shaders() {
  if (!current_shader) return;
  // Without a current context no GL call is made, but the state is still cleared.
  if (have_context()) glExt.glUseProgramObjectARB(0);
  current_shader = nullptr;
}

void OGL_shader::push() { stack.push_back(current_shader); }

void OGL_shader::pop() {
  // An empty stack changes nothing. A saved null, meaning nothing was bound at push, unbinds.
  if (stack.empty()) return;
  OGL_shader* s = stack.back();
  stack.pop_back();
  if (s) s->bind();
  else unbind_shaders();
}

bool OGL_shader::set_uniform_int(int i, int value) {
  int loc = get_uniform_loc(i);
  if (loc == -1) return false;
  uniform_cache_t& c = uniform_cache.at((size_t)i);
  // Integers are cached as floats in values[0]. Calling set_uniform_int(0, 3) twice finds kind 1
  // and 3.0 the second time, and returns false. A uniform last set through another kind is always
  // sent.
  if (c.kind == 1 && c.values[0] == (float)value) return false;
  c.kind = 1;
  c.values[0] = (float)value;
  glExt.glUniform1iARB(loc, value);
  return true;
}

bool OGL_shader::set_uniform_2f(int i, float a, float b) {
  int loc = get_uniform_loc(i);
  if (loc == -1) return false;
  uniform_cache_t& c = uniform_cache.at((size_t)i);
  // A NaN never compares equal, so a value containing NaN is sent on every call.
  if (c.kind == 6 && c.values[0] == a && c.values[1] == b) return false;
  c.kind = 6;
  c.values[0] = a;
  c.values[1] = b;
  glExt.glUniform2fARB(loc, a, b);
  return true;
}

void OGL_shader::dump() {
  std::string src;
  const struct {
    unsigned h;
    const char* heading;
    const std::string* path;
  } blocks[3] = {{vshader, "SHADER SOURCE FOR VERTEX SHADER: ", &vshader_path},
                 {gshader, "SHADER SOURCE FOR GEOMETRY SHADER: ", &gshader_path},
                 {fshader, "SHADER SOURCE FOR FRAGMENT SHADER: ", &fshader_path}};
  for (const auto& b : blocks) {
    // Stages without an object, such as an absent geometry stage, are skipped.
    if (!b.h) continue;
    get_shader_src(b.h, src);
    xer << b.heading << *b.path << "\n" << src << "\n";
  }
  if (gshader) {
    // The program-object query of the shader-object interface: it takes the program handle.
    GLint out_n = 0, in_type = 0, out_type = 0;
    glExt.glGetObjectParameterivARB(prog, GL_GEOMETRY_VERTICES_OUT_EXT, &out_n);
    glExt.glGetObjectParameterivARB(prog, GL_GEOMETRY_INPUT_TYPE_EXT, &in_type);
    glExt.glGetObjectParameterivARB(prog, GL_GEOMETRY_OUTPUT_TYPE_EXT, &out_type);
    xer << "Prog: " << prog << "\n";
    xer << "GL_GEOMETRY_VERTICES_OUT_EXT: " << out_n << "\n";
    xer << "GL_GEOMETRY_INPUT_TYPE_EXT: " << OGL_get_token_name((unsigned)in_type) << "\n";
    xer << "GL_GEOMETRY_OUTPUT_TYPE_EXT: " << OGL_get_token_name((unsigned)out_type) << "\n";
  }
  xer.flush();
}
