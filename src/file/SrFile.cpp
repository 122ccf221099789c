#include "file/SrFile.h"

#include <zip.h>

#include <algorithm>
#include <array>
#include <bit>
#include <condition_variable>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "app/Document.h"
#include "file/SampleGrid.h"

namespace {

constexpr uint64_t kMaxTextMember = 1 << 20;  // version and metadata are a few hundred bytes

using u128 = unsigned __int128;

struct TZipCloser {
  void operator()(zip_t* Z) const { zip_discard(Z); }
};
struct TZipFileCloser {
  void operator()(zip_file_t* F) const { zip_fclose(F); }
};
using TZipPtr = std::unique_ptr<zip_t, TZipCloser>;
using TZipFilePtr = std::unique_ptr<zip_file_t, TZipFileCloser>;

std::string Trim(const std::string& S) {
  const size_t a = S.find_first_not_of(" \t\r\n");
  if (a == std::string::npos) return {};
  const size_t b = S.find_last_not_of(" \t\r\n");
  return S.substr(a, b - a + 1);
}

std::string Lower(std::string S) {
  for (char& c : S)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return S;
}

// A small member read whole; Error names it when it is missing or too big.
bool ReadTextMember(zip_t* Zip, const char* Name, std::string& Text, std::string& Error) {
  zip_stat_t st;
  zip_stat_init(&st);
  if (zip_stat(Zip, Name, 0, &st) != 0) {
    Error = std::string(Name) + ": missing";
    return false;
  }
  if (!(st.valid & ZIP_STAT_SIZE) || st.size > kMaxTextMember) {
    Error = std::string(Name) + ": larger than 1 MiB";
    return false;
  }
  TZipFilePtr file(zip_fopen_index(Zip, st.index, 0));
  if (!file) {
    Error = std::string(Name) + ": cannot be read (" + zip_strerror(Zip) + ")";
    return false;
  }
  Text.assign(static_cast<size_t>(st.size), '\0');
  const zip_int64_t n = Text.empty() ? 0 : zip_fread(file.get(), Text.data(), st.size);
  if (n < 0 || static_cast<uint64_t>(n) != st.size) {
    Error = std::string(Name) + ": damaged (" + (n < 0 ? zip_file_strerror(file.get()) : "shorter than stated") + ")";
    return false;
  }
  return true;
}

// The keys of one section of the metadata ini.
std::map<std::string, std::string> ParseSection(const std::string& Text, const std::string& Wanted, bool& Found) {
  std::map<std::string, std::string> keys;
  std::string section;
  Found = false;
  size_t pos = 0;
  while (pos < Text.size()) {
    size_t eol = Text.find('\n', pos);
    if (eol == std::string::npos) eol = Text.size();
    const std::string line = Trim(Text.substr(pos, eol - pos));
    pos = eol + 1;
    if (line.empty() || line[0] == ';' || line[0] == '#') continue;
    if (line[0] == '[') {
      const size_t close = line.find(']');
      section = Trim(line.substr(1, close == std::string::npos ? std::string::npos : close - 1));
      if (section == Wanted) Found = true;
      continue;
    }
    if (section != Wanted) continue;
    const size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    keys[Trim(line.substr(0, eq))] = Trim(line.substr(eq + 1));
  }
  return keys;
}

bool ParseCount(const std::string& Text, uint64_t Max, uint64_t& Value) {
  if (Text.empty() || Text.size() > 19) return false;
  Value = 0;
  for (char c : Text) {
    if (c < '0' || c > '9') return false;
    Value = Value * 10 + static_cast<uint64_t>(c - '0');
  }
  return Value <= Max;
}

// Builds every probe's runs from the sample words as they stream in.
class TRunBuilder {
public:
  TRunBuilder(unsigned UnitSize, uint64_t RateHz, uint64_t MaxRuns)
      : UnitSize(UnitSize), Grid(RateHz), MaxRuns(MaxRuns) {}

  void SetProbe(int Bit, TRunEnds* Ends) {
    Probes[Bit] = Ends;
    Mask |= uint64_t{1} << Bit;
  }

  int64_t TimeOf(uint64_t Index) const { return Grid.TimeOf(Index); }

  // The probes' bits of the sample at P.
  uint64_t WordAt(const uint8_t* P) const {
    uint64_t v = 0;
    for (unsigned b = 0; b < UnitSize; ++b) v |= uint64_t{P[b]} << (8 * b);
    return v & Mask;
  }
  // Goes on from sample Index, whose word (as WordAt gives it) is Word: the
  // change into it, if any, is the caller's.
  void Resume(uint64_t Index, uint64_t Word) {
    Count = Index;
    Previous = Word;
  }
  uint64_t Last() const { return Previous; }
  uint64_t RunCount() const { return Runs; }
  uint64_t MaxRunCount() const { return MaxRuns; }

  // Whole samples only; false once the run limit is passed.
  bool Feed(const uint8_t* Data, size_t Samples) {
    switch (UnitSize) {
      case 1: return FeedAs<1>(Data, Samples);
      case 2: return FeedAs<2>(Data, Samples);
      case 3: return FeedAs<3>(Data, Samples);
      case 4: return FeedAs<4>(Data, Samples);
      case 5: return FeedAs<5>(Data, Samples);
      case 6: return FeedAs<6>(Data, Samples);
      case 7: return FeedAs<7>(Data, Samples);
      default: return FeedAs<8>(Data, Samples);
    }
  }

private:
  template <unsigned U>
  static uint64_t Word(const uint8_t* P) {
    uint64_t v = 0;
    for (unsigned b = 0; b < U; ++b) v |= uint64_t{P[b]} << (8 * b);
    return v;
  }

  template <unsigned U>
  bool FeedAs(const uint8_t* P, size_t Samples) {
    size_t i = 0;
    if (Count == 0 && Samples > 0) {
      // A line high from the start gets the model's leading low run ending at 0.
      Previous = Word<U>(P) & Mask;
      for (uint64_t bits = Previous; bits; bits &= bits - 1) Probes[std::countr_zero(bits)]->push_back(0);
      Runs += std::popcount(Previous);
      i = 1;
    }
    constexpr size_t kBlock = 256;
    bool skip = i > 0;
    for (; i < Samples; ++i) {
      // Most of a capture repeats the sample before: a block equal to itself
      // shifted by one word holds no change. Tried once after each change, so
      // busy lines cost one short compare per change.
      if (skip) {
        while (i + kBlock <= Samples && std::memcmp(P + i * U, P + (i - 1) * U, kBlock * U) == 0) i += kBlock;
        skip = false;
        if (i == Samples) break;
      }
      const uint64_t w = Word<U>(P + i * U) & Mask;
      if (w == Previous) continue;
      skip = i + 1 < Samples;
      const int64_t end = TimeOf(Count + i) - 1;
      for (uint64_t bits = w ^ Previous; bits; bits &= bits - 1) Probes[std::countr_zero(bits)]->push_back(end);
      Runs += std::popcount(w ^ Previous);
      Previous = w;
      if (Runs > MaxRuns) return false;
    }
    Count += Samples;
    return Runs <= MaxRuns;
  }

  unsigned UnitSize;
  TSampleGrid Grid;
  uint64_t MaxRuns;
  uint64_t Mask = 0;
  uint64_t Previous = 0;
  uint64_t Count = 0;
  uint64_t Runs = 0;
  std::array<TRunEnds*, kSrMaxProbes> Probes{};
};

using TMember = std::pair<std::string, zip_stat_t>;

// Reads a member through Buffer, handing its whole samples to Sink (false:
// stop) each time the buffer is full and at the end. Returns "" or the error,
// naming the member; what was read before the error has been handed on.
template <class TSink>
std::string ReadMember(zip_t* Zip, const std::string& Name, const zip_stat_t& St, unsigned UnitSize,
                       std::vector<uint8_t>& Buffer, TSink&& Sink) {
  TZipFilePtr file(zip_fopen_index(Zip, St.index, 0));
  if (!file) return Name + ": cannot be read (" + zip_strerror(Zip) + ")";
  uint64_t left = St.size;
  size_t have = 0;
  auto handOn = [&] {
    const size_t whole = have / UnitSize * UnitSize;
    if (!Sink(Buffer.data(), whole)) return false;
    // A sample split between two reads starts the buffer again.
    std::memmove(Buffer.data(), Buffer.data() + whole, have - whole);
    have -= whole;
    return true;
  };
  while (left > 0) {
    if (have == Buffer.size() && !handOn()) return {};
    const size_t want = static_cast<size_t>(std::min<uint64_t>(Buffer.size() - have, left));
    const zip_int64_t n = zip_fread(file.get(), Buffer.data() + have, want);
    if (n <= 0) {
      if (!handOn()) return {};
      if (n == 0) return Name + ": holds fewer bytes than it states";
      return Name + ": damaged (" + zip_file_strerror(file.get()) + ")";
    }
    left -= static_cast<uint64_t>(n);
    have += static_cast<size_t>(n);
  }
  if (!handOn()) return {};
  // The CRC is checked once the stated size is read; a further read reports a mismatch.
  char extra;
  if (zip_fread(file.get(), &extra, 1) < 0) return Name + ": damaged (" + zip_file_strerror(file.get()) + ")";
  return {};
}

// One member's runs, made as if the samples before it ended on its first
// sample: the reader adds the change into it.
struct TMemberRuns {
  std::vector<TRunEnds> Ends = std::vector<TRunEnds>(kSrMaxProbes);  // by probe bit
  uint64_t First = 0, Last = 0;  // the probes' bits of its first and last sample read
  uint64_t Samples = 0, Runs = 0;
  bool Over = false;  // it alone passed the run limit
  std::string Error;
  bool Done = false;
};

// Reads the members side by side, one thread per core, each thread with its
// own handle on the archive, into their runs; the reader takes them in order.
// Threads stay at most a few members ahead of it.
class TMemberReader {
public:
  TMemberReader(const std::string& Path, const std::vector<TMember>& Members, const TRunBuilder& Builder,
                const std::vector<int>& Bits, unsigned UnitSize)
      : Path(Path), Members(Members), Builder(Builder), Bits(Bits), UnitSize(UnitSize), Results(Members.size()) {
    uint64_t at = 0;
    for (const TMember& m : Members) {
      Offsets.push_back(at);
      at += m.second.size / UnitSize;
    }
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    Ahead = cores + 1;
    for (unsigned t = 0; t < cores && t < Members.size(); ++t) Threads.emplace_back([this] { Work(); });
  }
  ~TMemberReader() {
    {
      std::lock_guard lock(Lock);
      Stop = true;
    }
    Changed.notify_all();
    for (std::thread& t : Threads) t.join();
  }

  // Member M once it is read; each is taken once, in order.
  TMemberRuns Take(size_t M) {
    std::unique_lock lock(Lock);
    Changed.wait(lock, [&] { return Results[M].Done; });
    TMemberRuns result = std::move(Results[M]);
    Taken = M + 1;
    lock.unlock();
    Changed.notify_all();
    return result;
  }

private:
  void Work() {
    int code = 0;
    TZipPtr zip(zip_open(Path.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &code));
    std::vector<uint8_t> buffer((size_t{1} << 20) / UnitSize * UnitSize);
    for (;;) {
      size_t m;
      {
        std::unique_lock lock(Lock);
        Changed.wait(lock, [&] { return Stop || Next == Members.size() || Next < Taken + Ahead; });
        if (Stop || Next == Members.size()) return;
        m = Next++;
      }
      const auto& [name, st] = Members[m];
      TMemberRuns result;
      if (!zip) {
        zip_error_t err;
        zip_error_init_with_code(&err, code);
        result.Error = name + ": cannot be read (" + zip_error_strerror(&err) + ")";
        zip_error_fini(&err);
      } else {
        TRunBuilder builder = Builder;
        for (int bit : Bits) builder.SetProbe(bit, &result.Ends[static_cast<size_t>(bit)]);
        result.Error = ReadMember(zip.get(), name, st, UnitSize, buffer, [&](const uint8_t* Data, size_t Bytes) {
          const size_t samples = Bytes / UnitSize;
          if (samples > 0 && result.Samples == 0) {
            result.First = builder.WordAt(Data);
            if (Offsets[m] > 0) builder.Resume(Offsets[m], result.First);
          }
          if (!builder.Feed(Data, samples)) {
            result.Over = true;
            return false;
          }
          result.Samples += samples;
          return true;
        });
        result.Last = builder.Last();
        result.Runs = builder.RunCount();
      }
      result.Done = true;
      {
        std::lock_guard lock(Lock);
        Results[m] = std::move(result);
      }
      Changed.notify_all();
    }
  }

  const std::string& Path;
  const std::vector<TMember>& Members;
  const TRunBuilder& Builder;  // set up, no samples fed: copied for each member
  const std::vector<int>& Bits;
  unsigned UnitSize;
  std::vector<uint64_t> Offsets;  // each member's first sample
  std::mutex Lock;
  std::condition_variable Changed;
  std::vector<TMemberRuns> Results;
  size_t Next = 0, Taken = 0, Ahead = 2;
  bool Stop = false;
  std::vector<std::thread> Threads;
};

}  // namespace

bool ParseSampleRate(const std::string& Input, uint64_t& Hz) {
  const std::string Text = Trim(Input);
  size_t i = 0;
  u128 whole = 0, fraction = 0, scale = 1;
  size_t digits = 0;
  for (; i < Text.size() && Text[i] >= '0' && Text[i] <= '9'; ++i, ++digits) {
    if (digits >= 18) return false;
    whole = whole * 10 + static_cast<unsigned>(Text[i] - '0');
  }
  if (digits == 0) return false;
  if (i < Text.size() && Text[i] == '.') {
    ++i;
    for (size_t f = 0; i < Text.size() && Text[i] >= '0' && Text[i] <= '9'; ++i, ++f) {
      if (f >= 12) return false;
      fraction = fraction * 10 + static_cast<unsigned>(Text[i] - '0');
      scale *= 10;
    }
  }
  const std::string unit = Lower(Trim(Text.substr(i)));
  u128 multiplier;
  if (unit.empty() || unit == "hz") multiplier = 1;
  else if (unit == "khz") multiplier = 1'000;
  else if (unit == "mhz") multiplier = 1'000'000;
  else if (unit == "ghz") multiplier = 1'000'000'000;
  else return false;
  const u128 fracHz = fraction * multiplier;
  if (fracHz % scale != 0) return false;  // below one Hz
  const u128 hz = whole * multiplier + fracHz / scale;
  if (hz == 0 || hz > kPsPerSecond) return false;
  Hz = static_cast<uint64_t>(hz);
  return true;
}

std::string ReadSrFile(const std::string& Path, TDocument& Doc, std::string& Warnings, uint64_t RateHz,
                       const TSrLimits& Limits) {
  int code = 0;
  TZipPtr zip(zip_open(Path.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &code));
  if (!zip) {
    zip_error_t err;
    zip_error_init_with_code(&err, code);
    std::string error = "Cannot open \"" + Path + "\" as a sigrok session: " + zip_error_strerror(&err);
    zip_error_fini(&err);
    return error;
  }
  std::string error, text;
  if (!ReadTextMember(zip.get(), "version", text, error)) return error;
  // Version 1 differs from 2 only in keeping the samples in one member of the
  // bare capture name, which the member search below finds.
  const std::string version = Trim(text);
  if (version != "1" && version != "2") return "version: unsupported version \"" + version.substr(0, 20) + "\"";
  if (!ReadTextMember(zip.get(), "metadata", text, error)) return error;
  bool found = false;
  auto keys = ParseSection(text, "device 1", found);
  if (!found) return "metadata: no [device 1] section";

  // probeN names bit N-1 (a capture of some channels lists only those),
  // analogN an analog channel.
  std::map<uint64_t, std::string> probes;
  std::vector<std::string> analogNames;
  for (const auto& [key, value] : keys) {
    uint64_t n = 0;
    if (key.rfind("probe", 0) == 0 && ParseCount(key.substr(5), 1'000'000, n)) {
      if (n == 0) return "metadata: " + key + " is no probe number";
      probes[n] = value;
    } else if (key.rfind("analog", 0) == 0 && ParseCount(key.substr(6), 1'000'000, n)) {
      analogNames.push_back(value);
    }
  }
  uint64_t analog = analogNames.size();
  if (auto a = keys.find("total analog"); a != keys.end()) {
    uint64_t total = 0;
    if (ParseCount(a->second, 1'000'000, total)) analog = std::max(analog, total);
  }
  auto namesOf = [](const std::vector<std::string>& Names) {
    std::string text;
    for (const std::string& name : Names) {
      if (text.size() > 200) return text + ", ...";
      text += (text.empty() ? "" : ", ") + name;
    }
    return text;
  };
  const std::string analogText =
      std::to_string(analog) + " analog channel" + (analog == 1 ? "" : "s") +
      (analogNames.empty() ? "" : " (" + namesOf(analogNames) + ")");
  if (probes.empty() && analog > 0)
    return "The session has no logic channels: its " + analogText + " cannot be shown as logic traces";

  auto rateKey = keys.find("samplerate");
  uint64_t rate = 0;
  std::string rateText;
  if (rateKey != keys.end()) {
    if (!ParseSampleRate(rateKey->second, rate)) return "metadata: bad samplerate \"" + rateKey->second.substr(0, 40) + "\"";
    rateText = rateKey->second;
  } else if (RateHz > 0 && RateHz <= kPsPerSecond) {
    rate = RateHz;
    rateText = SampleRateText(rate);
  } else {
    return "metadata: no samplerate: the session does not say how fast it was sampled; give the rate to read it";
  }
  auto unitKey = keys.find("unitsize");
  if (unitKey == keys.end()) return "metadata: no unitsize";
  uint64_t unitSize = 0;
  if (!ParseCount(unitKey->second, 8, unitSize) || unitSize == 0)
    return "metadata: unitsize \"" + unitKey->second.substr(0, 20) + "\" not in 1..8";
  uint64_t totalProbes = 0;
  auto totalKey = keys.find("total probes");
  if (totalKey != keys.end() && !ParseCount(totalKey->second, kSrMaxProbes, totalProbes))
    return "metadata: total probes \"" + totalKey->second.substr(0, 20) + "\" not in 0..64";
  for (const auto& [n, name] : probes)
    if (totalKey != keys.end() && n > totalProbes)
      return "metadata: probe" + std::to_string(n) + " beyond total probes " + totalKey->second;

  // A probe past the sample word has no bit to read: skipped, as sigrok does.
  std::vector<std::string> beyond;
  for (auto p = probes.lower_bound(unitSize * 8 + 1); p != probes.end(); p = probes.erase(p))
    beyond.push_back(p->second);

  const std::string capture = keys.count("capturefile") ? keys["capturefile"] : "logic-1";
  if (capture.empty() || capture.size() > 200) return "metadata: bad capturefile";

  // The sample members and their stated sizes, checked before a byte is read.
  std::vector<TMember> members;
  uint64_t total = 0;
  for (int n = 1;; ++n) {
    std::string name = capture + "-" + std::to_string(n);
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat(zip.get(), name.c_str(), 0, &st) != 0) {
      // Version 1 kept the samples in one member of the bare name.
      if (n == 1 && zip_stat(zip.get(), capture.c_str(), 0, &st) == 0) name = capture;
      else break;
    }
    if (!(st.valid & ZIP_STAT_SIZE)) return name + ": no size";
    if (st.size % unitSize != 0) return name + ": size not a multiple of unitsize " + std::to_string(unitSize);
    if (st.size > Limits.MaxUncompressed - total)
      return name + ": the samples pass the limit of " + std::to_string(Limits.MaxUncompressed) + " bytes";
    total += st.size;
    members.emplace_back(name, st);
    if (name == capture) break;
  }
  if (probes.empty() && !members.empty())
    return beyond.empty() ? "metadata: no logic probes" : "metadata: every probe lies beyond unitsize " + std::to_string(unitSize);

  TRunBuilder builder(static_cast<unsigned>(unitSize), rate, std::min<uint64_t>(Limits.MaxRuns, INT32_MAX - 2));
  const uint64_t samples = total / unitSize;
  if (static_cast<u128>(samples) * kPsPerSecond / rate > static_cast<u128>(INT64_MAX))
    return "metadata: " + std::to_string(samples) + " samples at " + rateText + " pass the longest time";

  std::vector<int> bits;
  std::array<TRunEnds*, kSrMaxProbes> runs{};
  for (const auto& [bit, name] : probes) {
    TWaveForm* trace = Doc.AddSignal();
    trace->Data->Name = name;
    bits.push_back(static_cast<int>(bit - 1));
    runs[bit - 1] = &trace->Data->RunEnds;
    builder.SetProbe(static_cast<int>(bit - 1), runs[bit - 1]);
  }

  // The members' runs, made side by side, joined in order: the change into
  // each member's first sample is made here, and the run limit and the first
  // error counted in member order.
  TMemberReader reader(Path, members, builder, bits, static_cast<unsigned>(unitSize));
  uint64_t read = 0, made = 0, last = 0;
  for (size_t m = 0; m < members.size(); ++m) {
    TMemberRuns member = reader.Take(m);
    const uint64_t into = read > 0 && member.Samples > 0 ? last ^ member.First : 0;
    made += member.Runs + static_cast<uint64_t>(std::popcount(into));
    if (member.Over || made > builder.MaxRunCount())
      return members[m].first + ": more than " + std::to_string(Limits.MaxRuns) + " level changes";
    if (!member.Error.empty()) return member.Error;
    const int64_t end = builder.TimeOf(read) - 1;
    for (uint64_t b = into; b; b &= b - 1) runs[static_cast<size_t>(std::countr_zero(b))]->push_back(end);
    for (int bit : bits) {
      auto& from = member.Ends[static_cast<size_t>(bit)].Mutable();
      auto& to = runs[static_cast<size_t>(bit)]->Mutable();
      to.insert(to.end(), from.begin(), from.end());
    }
    read += member.Samples;
    if (member.Samples > 0) last = member.Last;
  }
  if (read > 0)
    for (int bit : bits) runs[static_cast<size_t>(bit)]->push_back(builder.TimeOf(read) - 1);
  Doc.Traces.SampleRate = rate;

  if (rateKey == keys.end()) Warnings += "no samplerate in the session: read at the given " + rateText + "\n";
  if (kPsPerSecond % rate != 0)
    Warnings += "samplerate " + rateText + " is no whole number of picoseconds: sample times rounded down\n";
  if (!beyond.empty())
    Warnings += "skipped " + std::to_string(beyond.size()) + " probe" + (beyond.size() == 1 ? "" : "s") +
                " beyond the " + std::to_string(unitSize * 8) + " bits of unitsize " + std::to_string(unitSize) + " (" +
                namesOf(beyond) + ")\n";
  if (analog > 0) Warnings += "skipped " + analogText + "\n";
  Doc.FinishLoading();
  return {};
}
