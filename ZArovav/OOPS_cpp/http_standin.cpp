// STAND-IN: the proxy settings of the HTTP download engine; replaced by the HTTP issue (http).
#include "http_standin.h"

http_class http;
