/*
 * Keeps a family of OGL_shader variants in `variants`, keyed by an id that packs one value per
 * symbol as mixed-radix digits. The constructor copies the names and the symbol table. bind looks
 * up the variant or builds it, compiling the shared files behind variant_prefix(id). build and the
 * destructor keep OGL_shader's current_shader, and in the destructor also its stack, from pointing
 * at a deleted variant.
 */
#include "OGL_shader_conditional.h"

#include "OGL_shader.h"
#include "hl_alert.h"

OGL_shader_conditional::OGL_shader_conditional(const char* vertex, const char* geometry,
                                               const char* fragment, const char** uniforms,
                                               const char** attributes,
                                               const OGL_conditional_t* symbols,
                                               const char* pre)
    : prefix(pre ? pre : ""),
      vshader_file(vertex ? vertex : ""),
      gshader_file(geometry ? geometry : ""),
      fshader_file(fragment ? fragment : "") {
  for (const char** u = uniforms; u && *u; ++u) uniform_names.push_back(*u);
  for (const char** a = attributes; a && *a; ++a) attribute_names.push_back(*a);
  // The table ends at the first null name; a null table means no symbols.
  for (const OGL_conditional_t* s = symbols; s && s->name; ++s) {
    // A symbol without values has no variant ids, and decoding an id would divide by zero.
    if (s->count < 1)
      MACIBM_alert(0, "A shader symbol must take at least one value.", s->name,
                   "count: " + std::to_string(s->count), "", t_crash);
    symbol_names.push_back(s->name);
    symbol_counts.push_back(s->count);
  }
}

OGL_shader_conditional::~OGL_shader_conditional() {
  for (auto& v : variants) {
    if (OGL_shader::current_shader == v.second) OGL_shader::unbind_shaders();
    // Matching stack entries become null, so a later pop unbinds instead of binding a deleted
    // program.
    for (OGL_shader*& saved : OGL_shader::stack)
      if (saved == v.second) saved = nullptr;
    delete v.second;
  }
}

int OGL_shader_conditional::id_from_flags(const int* values) const {
  int id = 0;
  // Horner's scheme, from the last symbol down. For counts {2, 3} and values {1, 2}, i = 1 gives
  // 2, then i = 0 gives 1 + 2 × 2 = 5.
  for (size_t i = symbol_counts.size(); i-- > 0;) id = values[i] + symbol_counts[i] * id;
  return id;
}

void OGL_shader_conditional::flags_from_id(int id, int* values) const {
  for (size_t i = 0; i < symbol_counts.size(); ++i) {
    // This peels the digits off in the same order: for id 5 and counts {2, 3}, 5 % 2 = 1 leaves 2,
    // and 2 % 3 = 2.
    values[i] = id % symbol_counts[i];
    id /= symbol_counts[i];
  }
}

std::string OGL_shader_conditional::variant_prefix(int id) const {
  std::vector<int> values(symbol_counts.size());
  flags_from_id(id, values.data());
  std::string p = prefix;
  for (size_t i = 0; i < symbol_names.size(); ++i)
    p += "#define " + symbol_names[i] + " " + std::to_string(values[i]) + "\n";
  return p.empty() ? "// no prefix\n" : p;
}

void OGL_shader_conditional::build(int id) {
  std::string p = variant_prefix(id);
  // The new variant is built before any old one is removed. A failure ends the program at the
  // first load.
  OGL_shader* s = new OGL_shader(vshader_file, gshader_file, fshader_file, p.c_str(),
                                 uniform_names, attribute_names);
  auto it = variants.find(id);
  if (it != variants.end()) {
    // A variant being replaced is unbound first if it is the current program.
    if (OGL_shader::current_shader == it->second) OGL_shader::unbind_shaders();
    delete it->second;
  }
  variants[id] = s;
}

void OGL_shader_conditional::bind(int id) {
  auto it = variants.find(id);
  if (it == variants.end()) {
    build(id);
    it = variants.find(id);
  }
  it->second->bind();
}

OGL_shader* OGL_shader_conditional::get_variant(int id) const {
  auto it = variants.find(id);
  return it == variants.end() ? nullptr : it->second;
}

// These accessors use at(), which throws std::out_of_range for an id that has not been built.
unsigned OGL_shader_conditional::get_gl_id(int id) const { return variants.at(id)->get_gl_id(); }

int OGL_shader_conditional::get_uniform_loc(int id, int i) const {
  return variants.at(id)->get_uniform_loc(i);
}

int OGL_shader_conditional::get_attribute_loc(int id, int i) const {
  return variants.at(id)->get_attribute_loc(i);
}

void OGL_shader_conditional::dump(int id) { variants.at(id)->dump(); }
