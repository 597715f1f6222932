#pragma once
// The GLSL layer: `OGL_shader` is one linked program made of a vertex shader, an optional
// geometry shader and a fragment shader, each read from a file of the shader folder
// ("Resources/" + "/shaders/", relative to the working folder), with its #include directives
// expanded and compiled behind generated definitions and the caller's prefix. A program keeps the
// locations of the uniforms and attributes it was asked for and the last values set into its
// uniforms. The class tracks the program in use (with a push / pop stack) and every live program,
// so that all can be rebuilt from their files while the program runs ("Reload Pixel Shaders...").
// Every GL call goes through the ARB entry points of `glExt`. Main thread only (GL context).
#include <set>
#include <string>
#include <vector>

class xmap_class;

// The value last set into one uniform: kind 0 nothing known, 1 one integer, 6 two floats.
struct uniform_cache_t {
  int kind = 0;
  float values[4] = {0, 0, 0, 0};
};

class OGL_shader {
 public:
  // File names are bare names inside the shader folder. A null geometry name means no geometry
  // stage; name lists are null-terminated (null: none). The program is loaded at once: a missing
  // file or a stage that fails ends the program with a quit alert, so a constructed object works.
  OGL_shader(const char* vertex, const char* geometry, const char* fragment, const char* prefix,
             const char** uniforms, const char** attributes);
  // The same; an empty geometry name means no geometry stage.
  OGL_shader(const std::string& vertex, const std::string& geometry, const std::string& fragment,
             const char* prefix, const std::vector<std::string>& uniforms,
             const std::vector<std::string>& attributes);
  // Deletes the GL objects (only while a GL context is current). Unbind a program before you
  // destroy it: current_shader and the stack are left alone.
  ~OGL_shader();
  OGL_shader(const OGL_shader&) = delete;
  OGL_shader& operator=(const OGL_shader&) = delete;

  // Compiles and links again from the files. 0 is the first load (a failure is a quit alert);
  // any other value is a reload while the program runs: a failure is logged, shown once as a
  // notice, and the program keeps its last working build (prog, locations and cache unchanged).
  void reload(int reloading);
  // reload(arg) on every live program, in address order.
  static void reload_all_shaders(int reloading);
  // The "Reload Pixel Shaders..." command: reload(1) on every live program.
  static void do_reload();

  unsigned get_gl_id() const { return prog; }
  // Location i of the uniform / attribute lists; an index past the end throws std::out_of_range.
  int get_uniform_loc(int i) const { return uniform_locs.at((size_t)i); }
  int get_attribute_loc(int i) const { return attribute_locs.at((size_t)i); }

  // Makes this program current; no GL call when it already is.
  void bind();
  // Back to fixed function; no GL call when nothing is bound.
  static void unbind_shaders();
  // Saves current_shader (no GL call) / restores the last saved one, binding only on a change.
  static void push();
  static void pop();

  // Setters through the uniform cache: no GL call when the uniform already holds the value or
  // its location is -1. Returns true when GL was called. The program must be bound.
  bool set_uniform_int(int i, int value);
  bool set_uniform_2f(int i, float a, float b);

  // Writes the stage sources (as GL holds them) and the geometry settings to the log.
  void dump();

  unsigned prog = 0;
  unsigned vshader = 0;
  unsigned gshader = 0;
  unsigned fshader = 0;
  std::string vshader_path;
  std::string gshader_path;
  std::string fshader_path;
  std::string prefix;
  std::vector<std::string> uniform_names;
  std::vector<std::string> attribute_names;
  std::vector<int> uniform_locs;
  std::vector<int> attribute_locs;
  std::vector<uniform_cache_t> uniform_cache;

  static OGL_shader* current_shader;
  static std::vector<OGL_shader*> stack;
  static std::set<OGL_shader*> shaders;

 private:
  void init(const char* vertex, const char* geometry, const char* fragment, const char* prefix);
  // One compile-and-link pass into `program` with fresh stage objects (returned through the
  // handles). False when a stage or the link failed, or a file is missing (`missing` names it).
  bool build_into(unsigned program, const std::string& preamble, unsigned* vs, unsigned* gs,
                  unsigned* fs, std::string* missing);
  void read_locations();
};

// The path of a shader file: "Resources/" + "/shaders/" + name. Pure.
std::string OGL_shader_path(const std::string& name);

// Sets `out` to the whole text of the open view with its #include "name" directives expanded,
// down to `depth` levels. A directive without a closing quote stops the expansion (logged); one
// past the depth is logged and left in place; a missing file, or a name that leaves the shader
// folder (a ".." component or a leading "/", logged), leaves its directive in place. Main thread.
void do_glsl_substitutions(xmap_class* file, std::string& out, int depth);

// Writes the GL info log of a shader or program object to the log and to standard output.
void log_shader_obj(const std::string& name, const std::string& prefix, unsigned object);

// The source of a shader object as GL holds it.
void get_shader_src(unsigned object, std::string& out);

// The definitions every stage of a program gets after its stage header. Pure apart from glExt.
std::string OGL_shader_preamble(bool has_geometry);
// The stage header of stage 0 vertex, 1 geometry, 2 fragment. Pure apart from glExt.
std::string OGL_shader_stage_header(int stage);
