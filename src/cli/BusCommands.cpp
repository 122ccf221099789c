/*
 * Implements the bus and protocols commands. ProtocolsCommand prints the protocol registry. It
 * leaves out entries in the pgGroup or pgExit groups, which are the same entries BusCommand
 * refuses, so every name it lists is one that bus accepts. BusCommand parses its arguments with
 * WalkArgs and loads the .olm file. It then finds or names the bus on the chosen page and builds a
 * TBusSetup from the bus's own settings, or from empty ones when the bus is new or its protocol
 * changes, overlaid with the --line and --set arguments. It applies the setup with SetBusProtocol
 * or AddBus and writes every page back through SavePages.
 */
#include "cli/BusCommands.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <utility>
#include <vector>

#include "app/Document.h"
#include "cli/CommandArgs.h"
#include "base/OLMContainer.h"
#include "file/DocumentFile.h"
#include "file/ReplaceFile.h"
#include "protocols/Protocol.h"
#include "protocols/ProtocolList.h"
#include "protocols/WaveFormBus.h"

namespace {

constexpr const char* kBusHelp =
    "Usage: olm bus FILE --protocol NAME [--page N] [--name BUS] [--line PARAM=SIGNAL]...\n"
    "               [--set PARAM=VALUE]... [-o OUT]\n"
    "\n"
    "Sets up a bus of page N (default 1) and writes the document to OUT (default FILE).\n"
    "The bus named BUS is changed, or a new one is added when the page has none of that\n"
    "name (without --name, a new bus with the next free name). A changed bus keeps the\n"
    "lines and values not given when its protocol stays; otherwise they start empty and\n"
    "at their defaults.\n"
    "  --protocol  a decoder as 'olm protocols' lists it, e.g. i2cx_i2c\n"
    "  --line      a line of the protocol and the signal it reads, e.g. SCL=clock; a list\n"
    "              of lines (Signals) takes one --line per signal, the first the lowest bit\n"
    "  --set       a value, e.g. baudrate=19200 or parity=Even\n";

constexpr const char* kProtocolsHelp =
    "Usage: olm protocols\n"
    "\n"
    "Lists every decoder a bus can get: its name and caption, then one line per parameter\n"
    "with its name, kind, default, range or choices, and caption.\n";

// Prints the message and then the whole help text to stderr. It returns 2, the usage-error status
// both commands use.
int UsageError(const std::string& Error, const char* Help) {
  std::cerr << "olm: " << Error << "\n\n" << Help;
  return 2;
}

// "NAME=VALUE" split at the first '='.
bool SplitPair(const std::string& Text, std::pair<std::string, std::string>& Pair) {
  // Only the first '=' splits, so "parity=a=b" gives the value "a=b". A missing '=' or an empty
  // name fails, while an empty value such as "baud=" is accepted.
  const size_t eq = Text.find('=');
  if (eq == std::string::npos || eq == 0) return false;
  Pair = {Text.substr(0, eq), Text.substr(eq + 1)};
  return true;
}

// Values outside the six kinds listed fall through to "?".
const char* KindName(TParamKind Kind) {
  switch (Kind) {
    case pkNumber: return "number";
    case pkChoice: return "choice";
    case pkLine: return "line";
    case pkLineList: return "lines";
    case pkFlag: return "flag";
    case pkText: return "text";
  }
  return "?";
}

// Every page written back, each as the program saves it.
bool SavePages(TDocumentCollection& Docs, const std::string& Target, std::string& Error) {
  // The header is written once, then each page of the collection in order. Each page's FileName is
  // Target only while that page is saved and is restored afterwards, so the loaded document keeps
  // its own name. The first page that fails to save makes the writer return false, and ReplaceFile
  // receives that as the writer's result.
  return ReplaceFile(
      Target,
      [&](std::ostream& Out) {
        TStreamWriter w(Out);
        WriteOLMFileHeader(w);
        for (auto& page : Docs.Pages) {
          const std::string previous = page->FileName;
          page->FileName = Target;
          const bool ok = SaveToStream(*page, w);
          page->FileName = previous;
          if (!ok) return false;
        }
        return true;
      },
      Error);
}

// Except is skipped so that a bus is never taken as one of its own lines. When names repeat, the
// first match in trace order wins.
TWaveForm* TraceNamed(TWaveFormList& Traces, const std::string& Name, const TWaveForm* Except) {
  for (int i = 0; i < Traces.Count(); ++i)
    if (Traces[i] != Except && Traces[i]->Data->Name == Name) return Traces[i];
  return nullptr;
}

}  // namespace

int ProtocolsCommand(int argc, char** argv) {
  // argc 2 is "olm protocols" alone; the only extra argument allowed is a single --help or -h.
  if (argc > 2) {
    if (argc == 3 && (!std::strcmp(argv[2], "--help") || !std::strcmp(argv[2], "-h"))) {
      std::cout << kProtocolsHelp;
      return 0;
    }
    return UsageError("too many arguments", kProtocolsHelp);
  }
  for (const auto& entry : ProtocolRegistry()) {
    // Same filter as BusCommand's protocol check, so nothing is listed that the bus command would
    // reject.
    if (entry->Groups.Contains(pgGroup) || entry->Groups.Contains(pgExit)) continue;
    std::cout << entry->Name << "\t" << entry->Caption << "\n";
    for (const TParamDecl& p : entry->Params()) {
      std::cout << "  " << p.Name << "\t" << KindName(p.Kind);
      // Numbers show their default and min..max. Choices, flags and text show their default. Line
      // and line-list parameters show only name, kind and caption. Fields are tab-separated and
      // choices are joined by '|'.
      if (p.Kind == pkNumber) std::cout << "\t" << p.Default << "\t" << p.Min << ".." << p.Max;
      if (p.Kind == pkChoice || p.Kind == pkFlag || p.Kind == pkText) std::cout << "\t" << p.Default;
      if (p.Kind == pkChoice) {
        std::cout << "\t";
        for (size_t i = 0; i < p.Choices.size(); ++i) std::cout << (i ? "|" : "") << p.Choices[i];
      }
      std::cout << "\t" << p.Caption << "\n";
    }
  }
  // Returns 1 when writing to stdout failed at any point.
  return std::cout.good() ? 0 : 1;
}

namespace {

// Lines and Values keep every pair in command-line order, duplicates included. Page starts at 1,
// so a missing --page means the first page.
struct TBusArgs {
  std::string File, Output, Protocol, Name;
  int Page = 1;
  std::vector<std::pair<std::string, std::string>> Lines, Values;  // PARAM=SIGNAL, PARAM=VALUE
  bool Help = false;
  std::string Error;
};

TBusArgs ParseBusArgs(int argc, char** argv) {
  TBusArgs a;
  a.Error = WalkArgs(argc, argv, {"--protocol", "--page", "--name", "--line", "--set", "-o"}, {}, a.File, a.Help,
                     [&](const std::string& Option, const std::string& Value) -> std::string {
                       std::pair<std::string, std::string> pair;
                       // --line and --set share SplitPair, and the error names the form the option
                       // expected.
                       if (Option == "--protocol") a.Protocol = Value;
                       else if (Option == "--name") a.Name = Value;
                       else if (Option == "-o") a.Output = Value;
                       else if (Option == "--page") return ParsePageNumber(Value, a.Page);
                       else if (!SplitPair(Value, pair))
                         return "expected PARAM=" + std::string(Option == "--line" ? "SIGNAL" : "VALUE") + " after " +
                                Option + ", not '" + Value + "'";
                       else (Option == "--line" ? a.Lines : a.Values).push_back(pair);
                       return {};
                     });
  // --protocol is required unless help was asked for or another error came first.
  if (a.Error.empty() && !a.Help && a.Protocol.empty()) a.Error = "missing --protocol";
  return a;
}

// The arguments' lines and values written over Settings, for Bus (none for a
// new bus) of Traces; the message of an argument that names no parameter or
// no trace.
std::string BusSettingsFromArgs(const TBusArgs& A, const TParamList& Params, TWaveFormList& Traces,
                                const TWaveForm* Bus, TBusSettings& Settings) {
  // A name counts only with the right kind: a --line must name a line or line-list parameter, a
  // --set any other kind.
  auto declared = [&](const std::string& Name, bool Line) {
    return std::any_of(Params.begin(), Params.end(), [&](const TParamDecl& p) {
      return p.Name == Name && (p.Kind == pkLine || p.Kind == pkLineList) == Line;
    });
  };
  for (const auto& [param, signal] : A.Lines) {
    if (!declared(param, true)) return A.Protocol + " has no line '" + param + "'";
    // Every line is checked before anything is written to Settings. A bad --set can leave earlier
    // values written, but the caller discards Settings on any error.
    if (!TraceNamed(Traces, signal, Bus)) return "the page has no trace named '" + signal + "'";
  }
  for (const auto& [param, value] : A.Values) {
    if (!declared(param, false)) return A.Protocol + " has no value '" + param + "'";
    Settings.Values[param] = value;
  }
  // The lines by parameter, in declaration order; a list takes every --line of its name.
  std::vector<TWaveForm*> lines;
  // position indexes the existing Settings.Lines as this loop lays them out: one entry per line
  // parameter, then a list's entries to the end.
  size_t position = 0;
  for (const TParamDecl& p : Params) {
    if (p.Kind == pkLine) {
      // A line keeps its existing trace, or nullptr when there is none, unless a --line names it;
      // the last such --line wins. E.g. parameters SCL and SDA over [a, b] with --line SDA=clock
      // give [a, clock].
      TWaveForm* line = position < Settings.Lines.size() ? Settings.Lines[position] : nullptr;
      for (const auto& [param, signal] : A.Lines)
        if (param == p.Name) line = TraceNamed(Traces, signal, Bus);
      lines.push_back(line);
      ++position;
    } else if (p.Kind == pkLineList) {
      std::vector<TWaveForm*> list;
      for (const auto& [param, signal] : A.Lines)
        if (param == p.Name) list.push_back(TraceNamed(Traces, signal, Bus));
      // With no --line for the list, the old entries from position to the end are kept; any --line
      // replaces the whole list. E.g. CLK, then list D, over [c, d0, d1]: no D lines keep [c, d0,
      // d1], while D=x and D=y give [c, x, y].
      if (list.empty() && position < Settings.Lines.size())
        list.assign(Settings.Lines.begin() + static_cast<std::ptrdiff_t>(position), Settings.Lines.end());
      lines.insert(lines.end(), list.begin(), list.end());
    }
  }
  Settings.Lines = lines;
  return {};
}

}  // namespace

int BusCommand(int argc, char** argv) {
  const TBusArgs a = ParseBusArgs(argc, argv);
  if (a.Help) {
    std::cout << kBusHelp;
    return 0;
  }
  if (!a.Error.empty()) return UsageError(a.Error, kBusHelp);
  const TProtocol* entry = ProtocolRegistry().FindByName(a.Protocol);
  if (!entry || entry->Groups.Contains(pgGroup) || entry->Groups.Contains(pgExit))
    return UsageError("unknown protocol '" + a.Protocol + "' (see 'olm protocols')", kBusHelp);

  TDocumentCollection docs;
  if (const std::string error = LoadOLMFile(a.File, docs); !error.empty()) {
    std::cerr << error << "\n";
    return 1;
  }
  // ParsePageNumber keeps Page at 1 or more, so only the upper bound needs checking before
  // indexing Page - 1.
  if (static_cast<size_t>(a.Page) > docs.Pages.size()) {
    std::cerr << "olm: the document has no page " << a.Page << "\n";
    return 2;
  }
  TDocument& doc = *docs.Pages[a.Page - 1];
  // Without --name no existing bus is looked up. A name that matches nothing means a new bus of
  // that name.
  TWaveForm* bus = a.Name.empty() ? nullptr : TraceNamed(doc.Traces, a.Name, nullptr);
  if (bus && !bus->IsBus()) return UsageError("'" + a.Name + "' is a signal, not a bus", kBusHelp);

  TBusSetup setup;
  if (bus)
    setup = BusSetupOf(*bus);
  else
    setup.Name = a.Name.empty() ? doc.Traces.DataList.NextBusName() : a.Name;
  // A new bus starts with default settings whose protocol differs from the given one, so it also
  // gets fresh settings. A changed protocol drops the old lines and values.
  if (setup.Settings.Protocol != a.Protocol) setup.Settings = {a.Protocol, {}, {}};
  if (std::string error = BusSettingsFromArgs(a, entry->Params(), doc.Traces, bus, setup.Settings); !error.empty())
    return UsageError(error, kBusHelp);

  std::string error;
  // Either call reports failure through error. A non-empty message means nothing is saved and the
  // exit status is 2.
  if (bus)
    error = doc.SetBusProtocol(bus, setup);
  else
    doc.AddBus(setup, &error);
  if (!error.empty()) {
    std::cerr << "olm: " << error << "\n";
    return 2;
  }
  // Without -o the input file is written over.
  if (!SavePages(docs, a.Output.empty() ? a.File : a.Output, error)) {
    std::cerr << "olm: " << (error.empty() ? "cannot write" : error) << "\n";
    return 1;
  }
  return 0;
}
