// The program's paths and texts are UTF-8; Windows takes them as UTF-16.
#pragma once

#include <string>
#include <string_view>

namespace plat::win {

std::wstring toWide(std::string_view text);
std::string fromWide(std::wstring_view text);

}  // namespace plat::win
