/*
 * Runs the find command. ParseFindArgs fills TFindArgs through WalkArgs and checks the option
 * combination before any file is opened; the bus regex is compiled next, also before loading. It
 * then loads one page of an .olm document, or reads a .vcd or .sr capture into a fresh page.
 * Exactly one of the edge, pattern or bus searches from the search module runs. It starts after
 * From and stops at the first hit, or with --all collects every hit. Each hit is printed as its
 * start and end.
 */
#include "cli/FindCommand.h"

#include <cstdio>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "app/Document.h"
#include "cli/CommandArgs.h"
#include "file/DocumentFile.h"
#include "file/FileTypes.h"
#include "measure/Search.h"
#include "view/TimeText.h"

namespace {

constexpr const char* kHelp =
    "Usage: olm find FILE [--page N] [--from TIME] [--all] QUERY\n"
    "  QUERY: --edge rising|falling|any --trace NAME\n"
    "         --pattern NAME=V[,NAME=V...] [--min TIME] [--max TIME]\n"
    "         --bus NAME (--value V | --text REGEX)\n"
    "\n"
    "Searches page N (default 1) of a document (.olm), or the signals of a value change\n"
    "dump (.vcd) or sigrok session (.sr), and prints each hit as its start and end time\n"
    "in ps, separated by a tab: the first hit that starts after --from (default: the\n"
    "start, so a hit at time 0 counts), or with --all every one, in time order.\n"
    "  --edge     the first instant after a change of signal NAME\n"
    "  --pattern  the stretches where every named signal is at V: 0 low, 1 high, x either,\n"
    "             r rising or f falling (an instant: the first after that signal's change)\n"
    "  --min, --max  only stretches lasting at least, at most TIME\n"
    "  --bus      the items of bus NAME whose text (in hexadecimal radix, as 'olm decode'\n"
    "             prints it) equals V, in any case, or contains a match of REGEX\n"
    "TIME is a number with an optional unit: ps (the default), ns, us, ms or s.\n"
    "Exit status: 0 found, 1 not found or the file could not be read, 2 usage error.\n";

struct TFindArgs {
  std::string File, Edge, Trace, Pattern, Bus, Value, Text;
  bool HasValue = false, HasText = false;
  int Page = 1;
  bool PageGiven = false;
  int64_t From = -1;  // before time 0, so that a hit at 0 counts
  // -1 means not given. ParseTime keeps given values at 0 or above, so the >= 0 tests below tell a
  // given value from an absent one.
  int64_t Min = -1, Max = -1;
  bool Help = false, All = false;
  std::string Error;
};

// Only --from may be negative; --min and --max pass NonNegative, so a negative length is a usage
// error.
std::string ParseTime(const std::string& Option, const std::string& Text, bool NonNegative, int64_t& Time) {
  int64_t t = 0;
  if (!StrToTime(Text, t) || (NonNegative && t < 0))
    return "invalid time '" + Text + "' after " + Option + " (a number with ps, ns, us, ms or s, e.g. 1.5us)";
  Time = t;
  return {};
}

TFindArgs ParseFindArgs(int argc, char** argv) {
  TFindArgs a;
  a.Error = WalkArgs(argc, argv,
                     {"--page", "--from", "--edge", "--trace", "--pattern", "--min", "--max", "--bus", "--value",
                      "--text"},
                     {"--all"}, a.File, a.Help, [&](const std::string& Option, const std::string& Value) -> std::string {
                       if (Option == "--page") {
                         a.PageGiven = true;
                         return ParsePageNumber(Value, a.Page);
                       }
                       if (Option == "--from") return ParseTime(Option, Value, false, a.From);
                       if (Option == "--min") return ParseTime(Option, Value, true, a.Min);
                       if (Option == "--max") return ParseTime(Option, Value, true, a.Max);
                       if (Option == "--edge") a.Edge = Value;
                       if (Option == "--trace") a.Trace = Value;
                       if (Option == "--pattern") a.Pattern = Value;
                       if (Option == "--bus") a.Bus = Value;
                       if (Option == "--value") a.Value = Value, a.HasValue = true;
                       if (Option == "--text") a.Text = Value, a.HasText = true;
                       return {};
                     });
  // --all is a flag that WalkArgs only skips, so a second pass over argv picks it up.
  for (int i = 2; i < argc; ++i)
    if (std::string(argv[i]) == "--all") a.All = true;
  if (!a.Error.empty() || a.Help) return a;

  // Booleans add as 0 or 1, so kinds counts how many query kinds were given; exactly one is
  // allowed.
  const int kinds = !a.Edge.empty() + !a.Pattern.empty() + !a.Bus.empty();
  // Only the first rule broken is reported, in the order of these checks.
  if (kinds != 1) {
    a.Error = kinds ? "give only one of --edge, --pattern and --bus" : "missing query: --edge, --pattern or --bus";
  } else if (!a.Edge.empty() && a.Edge != "rising" && a.Edge != "falling" && a.Edge != "any") {
    a.Error = "unknown edge '" + a.Edge + "' (rising, falling or any)";
  } else if (!a.Edge.empty() != !a.Trace.empty()) {
    a.Error = a.Edge.empty() ? "--trace goes with --edge" : "missing --trace NAME for --edge";
  } else if (a.Pattern.empty() && (a.Min >= 0 || a.Max >= 0)) {
    a.Error = "--min and --max go with --pattern";
  } else if (a.Bus.empty() && (a.HasValue || a.HasText)) {
    a.Error = "--value and --text go with --bus";
  } else if (!a.Bus.empty() && a.HasValue == a.HasText) {
    a.Error = a.HasValue ? "give only one of --value and --text" : "missing --value V or --text REGEX for --bus";
  } else if (a.Min >= 0 && a.Max >= 0 && a.Min > a.Max) {
    a.Error = "--min is longer than --max";
  }
  return a;
}

int UsageError(const std::string& Error) {
  std::cerr << "olm: " << Error << "\n\n" << kHelp;
  return 2;
}

// Returns the first trace with that name in list order, whether signal or bus.
TWaveForm* TraceNamed(const TWaveFormList& Traces, const std::string& Name) {
  for (int i = 0; i < Traces.Count(); ++i)
    if (Traces[i]->Data->Name == Name) return Traces[i];
  return nullptr;
}

// The signal called Name, or the usage error.
std::string FindSignal(const TWaveFormList& Traces, const std::string& Name, const TWaveFormData*& Line) {
  const TWaveForm* trace = TraceNamed(Traces, Name);
  if (!trace) return "no trace named '" + Name + "'";
  if (trace->IsBus()) return "'" + Name + "' is a bus, not a signal";
  Line = trace->Data;
  return {};
}

// "NAME=V,NAME=V" into terms; "" or the usage error.
std::string ParsePattern(const TWaveFormList& Traces, const std::string& Text, TPatternQuery& Query) {
  // Terms are split at ',' and each term at its last '=', so a name may itself contain '=', and V
  // must be exactly one character. E.g. "SCL=1,SDA=f" gives a high term on SCL and a falling term
  // on SDA. An empty term, as from a trailing comma, is rejected.
  size_t pos = 0;
  for (;;) {
    const size_t comma = Text.find(',', pos);
    const std::string item = Text.substr(pos, comma == std::string::npos ? std::string::npos : comma - pos);
    const size_t eq = item.rfind('=');
    if (eq == std::string::npos || eq == 0 || eq + 2 != item.size())
      return "invalid pattern term '" + item + "' (NAME=V with V one of 0, 1, x, r, f)";
    TPatternTerm term;
    // Letters are accepted in either case; 0 and 1 only as digits.
    switch (item[eq + 1]) {
      case '0': term.Match = lmLow; break;
      case '1': term.Match = lmHigh; break;
      case 'x': case 'X': term.Match = lmAny; break;
      case 'r': case 'R': term.Match = lmRising; break;
      case 'f': case 'F': term.Match = lmFalling; break;
      default: return "invalid pattern term '" + item + "' (NAME=V with V one of 0, 1, x, r, f)";
    }
    // Every named trace must exist and be a signal, not a bus.
    if (std::string e = FindSignal(Traces, item.substr(0, eq), term.Line); !e.empty()) return e;
    Query.Terms.push_back(term);
    if (comma == std::string::npos) return {};
    pos = comma + 1;
  }
}

}  // namespace

int FindCommand(int argc, char** argv) {
  TFindArgs a = ParseFindArgs(argc, argv);
  if (a.Help) {
    std::cout << kHelp;
    return 0;
  }
  if (!a.Error.empty()) return UsageError(a.Error);

  TBusQuery busQuery;
  // The regex is compiled before the file is loaded, so a bad expression is a usage error without
  // reading anything.
  if (a.HasText) {
    try {
      busQuery.Regex = std::regex(a.Text);
    } catch (const std::regex_error& e) {
      return UsageError("invalid regular expression '" + a.Text + "': " + e.what());
    }
    busQuery.IsRegex = true;
  } else {
    busQuery.Value = a.Value;
  }

  TDocumentCollection docs;
  TDocument* doc = nullptr;
  if (FileTypeOf(a.File) == ftOlm) {
    if (const std::string e = LoadOLMFile(a.File, docs); !e.empty()) {
      std::cerr << e << "\n";
      return 1;
    }
    if (static_cast<size_t>(a.Page) > docs.Pages.size()) {
      std::cerr << "olm: the document has no page " << a.Page << "\n";
      return 2;
    }
    doc = docs.Pages[a.Page - 1].get();
  } else if (IsCaptureFile(a.File)) {
    // A capture has one page, so only --page 1 or no --page is accepted.
    if (a.PageGiven && a.Page != 1) return UsageError("a dump or a session has one page");
    // The capture is read into a new page of the otherwise empty collection.
    doc = docs.CreatePage();
    std::string warnings;
    if (const std::string e = ReadCaptureFile(a.File, *doc, warnings); !e.empty()) {
      std::cerr << "olm: " << e << "\n";
      return 1;
    }
  } else {
    return UsageError("unknown file type '." + FileExtension(a.File) + "'");
  }
  TWaveFormList& traces = doc->Traces;

  std::vector<TSpan> hits;
  if (!a.Edge.empty()) {
    const TWaveFormData* line = nullptr;
    if (std::string e = FindSignal(traces, a.Trace, line); !e.empty()) return UsageError(e);
    // ParseFindArgs already validated the edge name, so anything other than rising or falling
    // means any.
    const TEdgeKind kind = a.Edge == "rising" ? ekRising : a.Edge == "falling" ? ekFalling : ekAny;
    if (a.All) {
      hits = FindAllEdges(*line, kind, a.From);
    } else if (auto hit = FindEdge(*line, kind, a.From, true)) {
      hits.push_back(*hit);
    }
  } else if (!a.Pattern.empty()) {
    TPatternQuery query;
    query.MinLength = a.Min;
    query.MaxLength = a.Max;
    if (std::string e = ParsePattern(traces, a.Pattern, query); !e.empty()) return UsageError(e);
    if (a.All) {
      hits = FindAllPatterns(query, a.From);
    } else if (auto hit = FindPattern(query, a.From, true)) {
      hits.push_back(*hit);
    }
  } else {
    TWaveForm* bus = TraceNamed(traces, a.Bus);
    if (!bus) return UsageError("no bus named '" + a.Bus + "'");
    if (!bus->IsBus()) return UsageError("'" + a.Bus + "' is a signal, not a bus");
    // The radix is set on the loaded copy before item texts are matched; this command never saves
    // the document.
    bus->Radix = 0;
    if (a.All) {
      hits = FindAllBusItems(*bus, busQuery, a.From);
    } else if (auto hit = FindBusItem(*bus, busQuery, a.From, true)) {
      hits.push_back(*hit);
    }
  }

  // Nothing found goes to stderr with status 1, so stdout stays empty.
  if (hits.empty()) {
    std::cerr << "Not found\n";
    return 1;
  }
  std::string out;
  for (const TSpan& hit : hits) {
    out += std::to_string(hit.Start);
    out += '\t';
    out += std::to_string(hit.End);
    out += '\n';
    // Output is written in chunks of about 64 KiB (1 << 16 bytes), so a long --all result is never
    // held whole. A short write gives exit status 1.
    if (out.size() >= (1 << 16)) {
      if (std::fwrite(out.data(), 1, out.size(), stdout) != out.size()) return 1;
      out.clear();
    }
  }
  if (std::fwrite(out.data(), 1, out.size(), stdout) != out.size()) return 1;
  // A failed flush also gives 1, since buffered output may not have reached stdout.
  return std::fflush(stdout) == 0 ? 0 : 1;
}
