// Build-time tool: turns a plain-text table of data/ into a C++ header.
//
// Usage: embed_table <input.txt> <output.h> <relative/name.txt>
//
// Input: lines starting with '#' are comments; every other line holds numbers
// separated by blanks. The header defines, in namespace dov::data, for a table
// data/<folder>/<name>.txt:
//   <folder>_<name>        constexpr float array of all numbers in file order,
//   <folder>_<name>_f64    the same numbers as doubles,
//   <folder>_<name>_rows   the number of data lines,
//   <folder>_<name>_count  the number of values.
// The numbers are written back as the literals of the file, so the compiler
// rounds each decimal value once, directly to the array's type.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

bool is_number(const std::string& t) {
  char* end = nullptr;
  std::strtod(t.c_str(), &end);
  if (end != t.c_str() + t.size()) return false;
  for (char c : t)
    if (!(std::isdigit(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '+' ||
          c == 'e' || c == 'E'))
      return false;
  return !t.empty();
}

// A decimal token as a C++ floating literal (without suffix).
std::string literal(std::string t) {
  bool has_point_or_exp = t.find_first_of(".eE") != std::string::npos;
  if (!has_point_or_exp) t += ".0";
  return t;
}

std::string identifier(const std::string& rel) {
  std::string id;
  std::string stem = rel.substr(0, rel.size() - 4);  // drop ".txt"
  for (char c : stem) id += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return id;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "usage: embed_table <input.txt> <output.h> <relative name>\n";
    return 2;
  }
  std::ifstream in(argv[1]);
  if (!in) {
    std::cerr << "embed_table: cannot open " << argv[1] << "\n";
    return 1;
  }
  std::vector<std::string> values;
  int rows = 0;
  std::string line;
  int line_no = 0;
  while (std::getline(in, line)) {
    ++line_no;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty() && line[0] == '#') continue;
    std::istringstream ls(line);
    std::string tok;
    bool any = false;
    while (ls >> tok) {
      if (!is_number(tok)) {
        std::cerr << argv[1] << ":" << line_no << ": not a number: '" << tok << "'\n";
        return 1;
      }
      values.push_back(literal(tok));
      any = true;
    }
    if (any) ++rows;
  }
  const std::string id = identifier(argv[3]);
  std::ostringstream os;
  os << "// Generated at build time from data/" << argv[3] << "; do not edit.\n"
     << "#pragma once\n\nnamespace dov::data {\n\n"
     << "inline constexpr int " << id << "_rows = " << rows << ";\n"
     << "inline constexpr int " << id << "_count = " << values.size() << ";\n\n";
  for (int pass = 0; pass < 2; ++pass) {
    os << "inline constexpr " << (pass == 0 ? "float " : "double ") << id
       << (pass == 0 ? "" : "_f64") << "[" << (values.empty() ? 1 : values.size()) << "] = {";
    for (size_t i = 0; i < values.size(); ++i) {
      os << (i % 8 == 0 ? "\n    " : " ") << values[i] << (pass == 0 ? "f" : "") << ",";
    }
    os << "\n};\n\n";
  }
  os << "}  // namespace dov::data\n";
  std::filesystem::path out_path(argv[2]);
  std::filesystem::create_directories(out_path.parent_path());
  std::ofstream out(argv[2]);
  out << os.str();
  return out ? 0 : 1;
}
