# Built-in resources: each file is linked in as _binary_<name>_start/_end.
# vt_resources is an object library linked into the program and every test binary.
add_library(vt_resources INTERFACE)
