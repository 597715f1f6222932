// STAND-IN: the virtual key codes the built-in commands bind by default; replaced by the key translation issue (its key-code header defines every ZORB_VK_ code).
#pragma once

namespace {
const int ZORB_VK_SPACE = 32;
const int ZORB_VK_LEFT = 37;
const int ZORB_VK_UP = 38;
const int ZORB_VK_RIGHT = 39;
const int ZORB_VK_DOWN = 40;
const int ZORB_VK_E = 69;
const int ZORB_VK_F = 70;
const int ZORB_VK_Q = 81;
const int ZORB_VK_R = 82;
const int ZORB_VK_EQUAL = 176;
const int ZORB_VK_MINUS = 177;
const int ZORB_VK_COMMA = 183;
const int ZORB_VK_PERIOD = 185;
}  // namespace
