#pragma once
// A family of GLSL programs built from the same files, one variant for each combination of the
// values of a small table of symbols. A variant is compiled behind its own prefix of
// "#define <symbol> <value>" lines the first time it is bound, and found again by its id. Main
// thread only (GL context).
#include <string>
#include <unordered_map>
#include <vector>

class OGL_shader;

// One symbol: its name and how many values (0 .. count - 1) it takes. A row with a null name
// ends a table.
struct OGL_conditional_t {
  const char* name;
  int count;
};

class OGL_shader_conditional {
 public:
  // Copies the names, lists and symbol table; builds no variant and makes no GL call. Null names
  // and prefix become empty; null lists are empty. A symbol that takes fewer than one value is a
  // programming error (crash alert).
  OGL_shader_conditional(const char* vertex, const char* geometry, const char* fragment,
                         const char** uniforms, const char** attributes,
                         const OGL_conditional_t* symbols, const char* prefix);
  // Unbinds a variant that is in use (and takes it off the shader stack), then destroys every
  // variant.
  ~OGL_shader_conditional();
  OGL_shader_conditional(const OGL_shader_conditional&) = delete;
  OGL_shader_conditional& operator=(const OGL_shader_conditional&) = delete;

  // The id of one value per symbol: the first symbol is the least significant mixed-radix digit.
  // Values are not checked against their counts. 0 without symbols. Pure.
  int id_from_flags(const int* values) const;
  // The inverse: one value per symbol. Pure.
  void flags_from_id(int id, int* values) const;
  // The definitions a variant is compiled behind: the family prefix, then one
  // "#define <name> <value>\n" per symbol; "// no prefix\n" when that is empty. Pure.
  std::string variant_prefix(int id) const;

  // Creates variant id (a failure ends the program, as the first load of any program does).
  void build(int id);
  // Binds variant id, building it first when needed; no GL call when it is current already.
  void bind(int id);
  // The built variant id, or null. Locations and dump need a built variant.
  OGL_shader* get_variant(int id) const;
  unsigned get_gl_id(int id) const;
  int get_uniform_loc(int id, int i) const;
  int get_attribute_loc(int id, int i) const;
  void dump(int id);
  // Number of variants built so far.
  size_t built_count() const { return variants.size(); }

  std::string prefix;
  std::string vshader_file, gshader_file, fshader_file;
  std::vector<std::string> uniform_names, attribute_names;
  std::vector<std::string> symbol_names;
  std::vector<int> symbol_counts;
  std::unordered_map<int, OGL_shader*> variants;
};
