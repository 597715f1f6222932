#pragma once
// STAND-IN: the proxy settings of the HTTP download engine; replaced by the HTTP issue (http).
#include <string>

class http_class {
 public:
  std::string proxy_host;  // empty: no proxy
  std::string proxy_port;  // the port as text, kept for the preferences
  int proxy_port_int = 0;  // 0: none (port 80)
};
extern http_class http;
