// manpage: writes a program's manual page (roff, man macros) from its own
// help text and chapters of the user manual. Run by the build:
//
//   manpage --program PATH --name NAME --summary TEXT --version V --date YYYY-MM-DD
//           [--commands] [--chapter FILE.md]... [--see-also TEXT] -o OUT.1
//
// The page holds NAME, SYNOPSIS (the help text's "Usage:" line), DESCRIPTION
// (the rest of the help text as it stands), with --commands a section per
// command listed under "Commands:" holding `PATH COMMAND --help`, then each
// chapter (its "#" heading a section, "##" and "###" subsections), then SEE
// ALSO. Only the program the build names is run.
//
// Exit status: 0 written, 1 a program failed or a file could not be read or
// written, 2 usage error.

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct TOptions {
  std::string Program, Name, Summary, Version, Date, SeeAlso, Output;
  bool Commands = false;
  std::vector<std::string> Chapters;
};

std::vector<std::string> Lines(const std::string& Text) {
  std::vector<std::string> out;
  std::istringstream in(Text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    out.push_back(line);
  }
  return out;
}

std::string Upper(std::string S) {
  for (char& c : S)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return S;
}

// Text as roff reads it: backslashes and hyphens escaped.
std::string Escape(const std::string& Text) {
  std::string out;
  for (char c : Text) {
    if (c == '\\')
      out += "\\e";
    else if (c == '-')
      out += "\\-";
    else
      out += c;
  }
  return out;
}

// A line of text, guarded when it would start with a control character.
std::string Guard(const std::string& Line) {
  return !Line.empty() && (Line[0] == '.' || Line[0] == '\'') ? "\\&" + Line : Line;
}

// Markdown's inline marks: `code` and **strong** in bold, *emphasis* in
// italics, and a link as its text (with the address when it leads outside).
std::string Inline(const std::string& Text) {
  std::string out;
  for (size_t i = 0; i < Text.size();) {
    if (Text[i] == '`') {
      const size_t end = Text.find('`', i + 1);
      if (end != std::string::npos) {
        out += "\\fB" + Escape(Text.substr(i + 1, end - i - 1)) + "\\fR";
        i = end + 1;
        continue;
      }
    }
    if (Text.compare(i, 2, "**") == 0) {
      const size_t end = Text.find("**", i + 2);
      if (end != std::string::npos) {
        out += "\\fB" + Inline(Text.substr(i + 2, end - i - 2)) + "\\fR";
        i = end + 2;
        continue;
      }
    }
    if (Text[i] == '*' && i + 1 < Text.size() && Text[i + 1] != ' ') {
      const size_t end = Text.find('*', i + 1);
      if (end != std::string::npos) {
        out += "\\fI" + Inline(Text.substr(i + 1, end - i - 1)) + "\\fR";
        i = end + 1;
        continue;
      }
    }
    if (Text[i] == '[') {
      static const std::regex link(R"(^\[([^\]]+)\]\(([^)]*)\))");
      std::smatch m;
      const std::string rest = Text.substr(i);
      if (std::regex_search(rest, m, link)) {
        const std::string target = m[2].str();
        out += Inline(m[1].str());
        if (target.rfind("http", 0) == 0) out += " <" + Escape(target) + ">";
        i += static_cast<size_t>(m.length(0));
        continue;
      }
    }
    out += Escape(std::string(1, Text[i]));
    ++i;
  }
  return out;
}

std::vector<std::string> Cells(const std::string& Row) {
  std::vector<std::string> cells;
  std::string s = Row;
  if (!s.empty() && s.front() == '|') s.erase(0, 1);
  if (!s.empty() && s.back() == '|') s.pop_back();
  std::string cell;
  for (char c : s) {
    if (c == '|') {
      cells.push_back(cell);
      cell.clear();
    } else {
      cell += c;
    }
  }
  cells.push_back(cell);
  for (std::string& c : cells) {
    c.erase(0, c.find_first_not_of(' '));
    c.erase(c.find_last_not_of(' ') + 1);
  }
  return cells;
}

bool IsRule(const std::string& Row) { return std::regex_match(Row, std::regex(R"(^\|?[\s|:-]+\|?$)")); }

// One Markdown chapter as man sections.
void Chapter(const std::vector<std::string>& In, std::ostream& Out) {
  static const std::regex bullet(R"(^(\s*)[-*] (.*)$)"), numbered(R"(^(\s*)(\d+)\. (.*)$)");
  bool inParagraph = false;
  for (size_t i = 0; i < In.size(); ++i) {
    const std::string& line = In[i];
    std::smatch m;
    if (line.rfind("```", 0) == 0) {
      Out << ".PP\n.RS 4\n.nf\n";
      for (++i; i < In.size() && In[i].rfind("```", 0) != 0; ++i) Out << Guard(Escape(In[i])) << "\n";
      Out << ".fi\n.RE\n";
      inParagraph = false;
    } else if (line.rfind("# ", 0) == 0) {
      Out << ".SH " << Escape(Upper(line.substr(2))) << "\n";
      inParagraph = false;
    } else if (line.rfind("## ", 0) == 0 || line.rfind("### ", 0) == 0) {
      Out << ".SS " << Inline(line.substr(line.find(' ') + 1)) << "\n";
      inParagraph = false;
    } else if (line.rfind("|", 0) == 0) {
      std::vector<std::vector<std::string>> rows;
      for (; i < In.size() && In[i].rfind("|", 0) == 0; ++i)
        if (!IsRule(In[i])) rows.push_back(Cells(In[i]));
      --i;
      if (rows.empty()) continue;
      const size_t columns = rows[0].size();
      Out << ".PP\n.TS\ntab(@);\n";
      for (size_t c = 0; c < columns; ++c) Out << (c ? " " : "") << "lb";
      Out << "\n";
      for (size_t c = 0; c < columns; ++c) Out << (c ? " " : "") << (c + 1 == columns ? "lx" : "l");
      Out << ".\n";
      for (const auto& row : rows) {
        for (size_t c = 0; c < columns; ++c) {
          std::string cell = c < row.size() ? Inline(row[c]) : "";
          // @ separates the cells.
          for (size_t at = cell.find('@'); at != std::string::npos; at = cell.find('@', at + 4))
            cell.replace(at, 1, "\\(at");
          // A table cell is text of its own: T{ and T} let it wrap.
          Out << (c ? "@" : "") << "T{\n" << (cell.empty() ? "\\&" : Guard(cell)) << "\nT}";
        }
        Out << "\n";
      }
      Out << ".TE\n";
      inParagraph = false;
    } else if (std::regex_match(line, m, bullet) || std::regex_match(line, m, numbered)) {
      const bool nested = m[1].length() >= 2;
      const bool isBullet = m.size() == 3;
      const std::string mark = isBullet ? (nested ? "\\(en" : "\\(bu") : m[2].str() + ".";
      const std::string text = isBullet ? m[2].str() : m[3].str();
      Out << (nested ? ".RS 2\n" : "") << ".IP " << mark << " " << (nested ? 2 : 3) << "\n" << Guard(Inline(text)) << "\n";
      // Lines indented under the item continue it.
      while (i + 1 < In.size() && !In[i + 1].empty() && In[i + 1][0] == ' ' &&
             !std::regex_match(In[i + 1], bullet) && !std::regex_match(In[i + 1], numbered)) {
        std::string more = In[++i];
        more.erase(0, more.find_first_not_of(' '));
        Out << Guard(Inline(more)) << "\n";
      }
      if (nested) Out << ".RE\n";
      inParagraph = false;
    } else if (line.find_first_not_of(' ') == std::string::npos) {
      inParagraph = false;
    } else {
      if (!inParagraph) Out << ".PP\n";
      std::string text = line;
      text.erase(0, text.find_first_not_of(' '));
      Out << Guard(Inline(text)) << "\n";
      inParagraph = true;
    }
  }
}

// What Command prints on its standard output; false when it fails.
bool Run(const std::string& Command, std::string& Output) {
  FILE* pipe = popen(Command.c_str(), "r");
  if (!pipe) return false;
  char buffer[4096];
  for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) Output.append(buffer, n);
  return pclose(pipe) == 0;
}

// A word for the shell: the build names the program, but its path may hold
// spaces.
std::string Quoted(const std::string& Word) {
  std::string out = "'";
  for (char c : Word) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

void Verbatim(const std::vector<std::string>& Lines, size_t From, std::ostream& Out) {
  Out << ".nf\n";
  for (size_t i = From; i < Lines.size(); ++i) Out << Guard(Escape(Lines[i])) << "\n";
  Out << ".fi\n";
}

int Usage() {
  std::cerr << "Usage: manpage --program PATH --name NAME --summary TEXT --version V --date DATE\n"
               "               [--commands] [--chapter FILE.md]... [--see-also TEXT] -o OUT\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  TOptions o;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    std::string* value = arg == "--program"    ? &o.Program
                         : arg == "--name"     ? &o.Name
                         : arg == "--summary"  ? &o.Summary
                         : arg == "--version"  ? &o.Version
                         : arg == "--date"     ? &o.Date
                         : arg == "--see-also" ? &o.SeeAlso
                         : arg == "-o"         ? &o.Output
                                               : nullptr;
    if (arg == "--commands") {
      o.Commands = true;
    } else if (arg == "--chapter" && i + 1 < argc) {
      o.Chapters.push_back(argv[++i]);
    } else if (value && i + 1 < argc) {
      *value = argv[++i];
    } else {
      return Usage();
    }
  }
  if (o.Program.empty() || o.Name.empty() || o.Output.empty()) return Usage();

  std::string help;
  if (!Run(Quoted(o.Program) + " --help", help)) {
    std::cerr << "manpage: " << o.Program << " --help failed\n";
    return 1;
  }
  const std::vector<std::string> helpLines = Lines(help);
  std::ostringstream page;
  // The first line asks man for the table preprocessor.
  page << "'\\\" t\n";
  page << ".TH " << Escape(Upper(o.Name)) << " 1 \"" << o.Date << "\" \"" << Escape(o.Name + " " + o.Version)
       << "\" \"User Commands\"\n";
  page << ".SH NAME\n" << Escape(o.Name) << " \\- " << Escape(o.Summary) << "\n";
  size_t rest = 0;
  page << ".SH SYNOPSIS\n";
  if (!helpLines.empty() && helpLines[0].rfind("Usage: ", 0) == 0) {
    page << ".B " << Escape(helpLines[0].substr(7)) << "\n";
    rest = 1;
    while (rest < helpLines.size() && helpLines[rest].empty()) ++rest;
  } else {
    page << ".B " << Escape(o.Name) << "\n";
  }
  page << ".SH DESCRIPTION\n";
  Verbatim(helpLines, rest, page);

  if (o.Commands) {
    page << ".SH COMMANDS\n";
    std::vector<std::string> names;
    bool inList = false;
    for (const std::string& line : helpLines) {
      if (line == "Commands:") {
        inList = true;
      } else if (inList && line.rfind("  ", 0) == 0) {
        const std::string name = line.substr(2, line.find(' ', 2) - 2);
        if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
      } else if (inList) {
        inList = false;
      }
    }
    for (const std::string& name : names) {
      std::string text;
      if (!Run(Quoted(o.Program) + " " + Quoted(name) + " --help", text)) {
        std::cerr << "manpage: " << o.Program << " " << name << " --help failed\n";
        return 1;
      }
      page << ".SS " << Escape(name) << "\n";
      Verbatim(Lines(text), 0, page);
    }
  }

  for (const std::string& path : o.Chapters) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
      std::cerr << "manpage: cannot read " << path << "\n";
      return 1;
    }
    std::ostringstream text;
    text << in.rdbuf();
    Chapter(Lines(text.str()), page);
  }
  if (!o.SeeAlso.empty()) page << ".SH SEE ALSO\n" << Escape(o.SeeAlso) << "\n";

  std::ofstream out(o.Output, std::ios::binary);
  out << page.str();
  out.close();
  if (!out) {
    std::cerr << "manpage: cannot write " << o.Output << "\n";
    return 1;
  }
  return 0;
}
