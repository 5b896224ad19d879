#include "convert/rtf/code_pages.hpp"

#include <array>
#include <utility>

namespace quillnest::convert {

namespace {

constexpr std::array<std::pair<int, int>, 18> kCharsets{{
    {0, 1252},   {77, 10000}, {128, 932},  {129, 949},  {130, 1361}, {134, 936},  {136, 950},
    {161, 1253}, {162, 1254}, {163, 1258}, {177, 1255}, {178, 1256}, {186, 1257}, {204, 1251},
    {222, 874},  {238, 1250}, {254, 437},  {255, 850}
}};

constexpr std::array<std::pair<int, std::string_view>, 25> kEncodings{{
    {874, "windows-874"},     {932, "Shift_JIS"},       {936, "GBK"},             {949, "EUC-KR"},
    {950, "Big5"},            {1250, "windows-1250"},   {1251, "windows-1251"},   {1252, "windows-1252"},
    {1253, "windows-1253"},   {1254, "windows-1254"},   {1255, "windows-1255"},   {1256, "windows-1256"},
    {1257, "windows-1257"},   {1258, "windows-1258"},   {10000, "macintosh"},     {10007, "x-mac-cyrillic"},
    {866, "IBM866"},          {20866, "KOI8-R"},        {21866, "KOI8-U"},        {20932, "EUC-JP"},
    {51932, "EUC-JP"},        {54936, "gb18030"},       {65001, "UTF-8"},         {28591, "windows-1252"},
    {28592, "ISO-8859-2"},
}};

}  // namespace

int charset_code_page(int charset) {
  for (auto [set, page] : kCharsets)
    if (set == charset) return page;
  return 0;
}

std::string_view code_page_encoding(int code_page) {
  for (auto [page, encoding] : kEncodings)
    if (page == code_page) return encoding;
  return "windows-1252";
}

}  // namespace quillnest::convert
