// Writing sigrok session files: the sample words are made from the run ends
// member by member, deflated side by side on all cores, and stored in the
// archive as they are.

#include <zip.h>
#include <zlib.h>

#include <algorithm>
#include <numeric>
#include <vector>

#include "app/Document.h"
#include "base/Parallel.h"
#include "file/ReplaceFile.h"
#include "file/SampleGrid.h"
#include "file/SrFile.h"

namespace {

constexpr uint64_t kWriteMemberBytes = 16 << 20;  // the size sigrok's own members have at most

struct TWriteSignal {
  const TWaveFormData* Data;
  int32_t First;  // 1 when run 0 is the model's leading low run of a line high from the start
};

// Produces the sample words of samples [Start, Start + Count) a piece at a
// time, so no member is ever held whole.
class TSampleSource {
public:
  TSampleSource(const std::vector<TWriteSignal>& Signals, TSampleGrid Grid, unsigned UnitSize, uint64_t Start,
                uint64_t Count)
      : Signals(Signals), Grid(Grid), UnitSize(UnitSize), Start(Start), Count(Count) {
    States.resize(Signals.size());
    for (size_t s = 0; s < Signals.size(); ++s) {
      States[s].Index = Signals[s].Data->FindRun(Signals[s].First, Grid.TimeOf(Start));
      Settle(s);
    }
  }

  // Up to Len bytes of sample words; 0 once all are given.
  size_t Read(uint8_t* Out, size_t Len) {
    size_t written = 0;
    while (written < Len && (Position < Count || PendingBytes)) {
      if (!PendingBytes) NextStretch();
      // The block is filled as far as this stretch needs, so a short stretch
      // costs its own bytes, not the block's.
      const size_t need = static_cast<size_t>(std::min<uint64_t>(PendingBytes, (kPatternWords - 1) * UnitSize)) + UnitSize;
      if (PatternBytes < need) {
        Pattern.resize(kPatternWords * UnitSize);
        for (size_t i = PatternBytes; i < need; ++i) Pattern[i] = static_cast<uint8_t>(Word >> (8 * (i % UnitSize)));
        PatternBytes = need;
      }
      while (written < Len && PendingBytes) {
        const size_t n = static_cast<size_t>(std::min<uint64_t>({Len - written, PendingBytes, PatternBytes - UnitSize}));
        std::copy_n(Pattern.data() + ByteInWord, n, Out + written);
        written += n;
        PendingBytes -= n;
        ByteInWord = static_cast<unsigned>((ByteInWord + n) % UnitSize);
      }
    }
    return written;
  }

private:
  struct TState {
    int32_t Index;
    uint64_t Next;  // the sample where the line changes next
  };

  // Long stretches of one word are copied from a block of it.
  static constexpr size_t kPatternWords = 4097;

  // The line's level and next change from its current run.
  void Settle(size_t S) {
    const TWaveFormData* data = Signals[S].Data;
    TState& st = States[S];
    int32_t levelRun = st.Index;
    if (st.Index >= data->RunCount()) {
      st.Next = UINT64_MAX;  // past its data the line keeps its last level
      levelRun = data->RunCount() - 1;
    } else {
      Grid.ChangeAt(data->RunEnds[st.Index], st.Next);
    }
    const uint64_t bit = uint64_t{1} << S;
    Word = levelRun >= 0 && (levelRun & 1) ? Word | bit : Word & ~bit;
  }

  // One sample word, then the same word again until some line changes.
  void NextStretch() {
    const uint64_t sample = Start + Position;
    for (size_t s = 0; s < Signals.size(); ++s) {
      TState& st = States[s];
      if (st.Next > sample) continue;
      const TWaveFormData* data = Signals[s].Data;
      // Runs that end before this sample are passed (empty ones too).
      while (st.Index < data->RunCount() && st.Next <= sample)
        if (++st.Index < data->RunCount()) Grid.ChangeAt(data->RunEnds[st.Index], st.Next);
      Settle(s);
    }
    uint64_t next = Start + Count;
    for (const TState& st : States) next = std::min(next, st.Next);
    Position += next - sample;
    PendingBytes = (next - sample) * UnitSize;
    ByteInWord = 0;
    if (PatternWord != Word) {
      PatternWord = Word;
      PatternBytes = 0;
    }
  }

  const std::vector<TWriteSignal>& Signals;
  TSampleGrid Grid;
  unsigned UnitSize;
  uint64_t Start, Count;
  std::vector<TState> States;
  uint64_t Position = 0, Word = 0, PendingBytes = 0, PatternWord = 0;
  std::vector<uint8_t> Pattern;
  size_t PatternBytes = 0;  // bytes of Pattern that hold PatternWord
  unsigned ByteInWord = 0;
};

// A member's sample words, deflated: what the archive stores of it.
struct TDeflatedMember {
  std::vector<uint8_t> Bytes;
  uint64_t Size = 0;
  uint32_t Crc = 0;
  bool Ok = false;
};

// Byte-wide words repeat byte by byte, which run-length matching finds at
// memory speed and about as small as deflate's default; wider words need
// longer matches, where the fastest level does.
TDeflatedMember Deflate(TSampleSource& Source, unsigned UnitSize) {
  TDeflatedMember member;
  z_stream z{};
  if (UnitSize == 1 ? deflateInit2(&z, 6, Z_DEFLATED, -MAX_WBITS, 8, Z_RLE) != Z_OK
                    : deflateInit2(&z, 1, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
    return member;
  std::vector<uint8_t> in(1 << 20);
  uLong crc = crc32(0, nullptr, 0);
  int status = Z_OK;
  bool more = true;
  while (status == Z_OK) {
    if (z.avail_in == 0 && more) {
      const size_t n = Source.Read(in.data(), in.size());
      more = n > 0;
      crc = crc32(crc, in.data(), static_cast<uInt>(n));
      member.Size += n;
      z.next_in = in.data();
      z.avail_in = static_cast<uInt>(n);
    }
    const size_t used = member.Bytes.size();
    member.Bytes.resize(used + (1 << 18));
    z.next_out = member.Bytes.data() + used;
    z.avail_out = 1 << 18;
    status = deflate(&z, more ? Z_NO_FLUSH : Z_FINISH);
    member.Bytes.resize(member.Bytes.size() - z.avail_out);
    if (status == Z_BUF_ERROR) status = Z_OK;  // no progress possible until more input or room
  }
  deflateEnd(&z);
  member.Crc = static_cast<uint32_t>(crc);
  member.Ok = status == Z_STREAM_END;
  member.Bytes.shrink_to_fit();
  return member;
}

// A libzip source of data already deflated: with its method, sizes and CRC
// stated, the archive copies it without compressing again.
class TDeflatedSource {
public:
  explicit TDeflatedSource(const TDeflatedMember& Member) : Member(Member) { zip_error_init(&Error); }
  ~TDeflatedSource() { zip_error_fini(&Error); }

  static zip_int64_t Callback(void* User, void* Data, zip_uint64_t Len, zip_source_cmd_t Cmd) {
    auto* self = static_cast<TDeflatedSource*>(User);
    switch (Cmd) {
      case ZIP_SOURCE_OPEN: self->Position = 0; return 0;
      case ZIP_SOURCE_READ: {
        const size_t n = static_cast<size_t>(std::min<uint64_t>(Len, self->Member.Bytes.size() - self->Position));
        std::copy_n(self->Member.Bytes.data() + self->Position, n, static_cast<uint8_t*>(Data));
        self->Position += n;
        return static_cast<zip_int64_t>(n);
      }
      case ZIP_SOURCE_CLOSE: return 0;
      case ZIP_SOURCE_STAT: {
        if (Len < sizeof(zip_stat_t)) return -1;
        auto* st = static_cast<zip_stat_t*>(Data);
        zip_stat_init(st);
        st->size = self->Member.Size;
        st->comp_size = self->Member.Bytes.size();
        st->comp_method = ZIP_CM_DEFLATE;
        st->crc = self->Member.Crc;
        st->valid |= ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_COMP_METHOD | ZIP_STAT_CRC;
        return sizeof(zip_stat_t);
      }
      case ZIP_SOURCE_ERROR: return zip_error_to_data(&self->Error, Data, Len);
      case ZIP_SOURCE_FREE: delete self; return 0;
      case ZIP_SOURCE_SUPPORTS:
        return ZIP_SOURCE_SUPPORTS_READABLE | ZIP_SOURCE_MAKE_COMMAND_BITMASK(ZIP_SOURCE_SUPPORTS);
      default: zip_error_set(&self->Error, ZIP_ER_OPNOTSUPP, 0); return -1;
    }
  }

private:
  const TDeflatedMember& Member;
  size_t Position = 0;
  zip_error_t Error;
};

// Every member made and deflated, the members shared out among the cores.
std::vector<TDeflatedMember> DeflateMembers(const std::vector<TWriteSignal>& Signals, TSampleGrid Grid,
                                            unsigned UnitSize, uint64_t Samples) {
  const uint64_t perMember = kWriteMemberBytes / UnitSize;
  std::vector<TDeflatedMember> members(static_cast<size_t>((Samples + perMember - 1) / perMember));
  ParallelFor(members.size(), 0, [&](size_t M) {
    const uint64_t first = M * perMember;
    TSampleSource source(Signals, Grid, UnitSize, first, std::min(perMember, Samples - first));
    members[M] = Deflate(source, UnitSize);
  });
  return members;
}

std::string OneLine(std::string S) {
  for (char& c : S)
    if (c == '\n' || c == '\r') c = ' ';
  return S;
}

}  // namespace

std::string SampleRateText(uint64_t Hz) {
  // In the largest unit it reaches, with as many decimals as it takes: "2.4 MHz".
  static const struct {
    uint64_t Scale;
    const char* Unit;
  } units[] = {{1'000'000'000, " GHz"}, {1'000'000, " MHz"}, {1'000, " kHz"}, {1, " Hz"}};
  for (const auto& u : units) {
    if (Hz < u.Scale && u.Scale > 1) continue;
    std::string text = std::to_string(Hz / u.Scale);
    if (const uint64_t rest = Hz % u.Scale) {
      std::string fraction = std::to_string(u.Scale + rest).substr(1);  // leading zeros kept
      fraction.erase(fraction.find_last_not_of('0') + 1);
      text += "." + fraction;
    }
    return text + u.Unit;
  }
  return "0 Hz";
}

std::string WriteSrFile(const TDocument& Doc, const std::string& Path) {
  std::vector<TWriteSignal> signals;
  for (int i = 0; i < Doc.Traces.Count(); ++i) {
    const TWaveFormData* data = Doc.Traces[i]->Data;
    if (data && data->Kind == wkSignal) signals.push_back({data, data->RunCount() > 1 && data->RunEnds[0] == 0 ? 1 : 0});
  }
  if (signals.empty()) return "No signals to write";
  if (signals.size() > kSrMaxProbes) return std::to_string(signals.size()) + " signals: a sigrok session holds at most 64";

  // The document's own rate when every run end lies on its samples;
  // otherwise the coarsest grid that holds them: its period divides every
  // run's end + 1 and one second, so its rate is whole Hz.
  const bool ownRate = Doc.Traces.SampleRate > 0 && Doc.Traces.SampleRate <= kPsPerSecond;
  bool onOwnGrid = ownRate;
  const TSampleGrid own(ownRate ? Doc.Traces.SampleRate : 1);
  uint64_t period = kPsPerSecond;
  uint64_t end = 0;
  for (const TWriteSignal& s : signals) {
    int64_t previous = -1;
    for (int32_t k = s.First; k < s.Data->RunCount(); ++k) {
      const int64_t e = s.Data->RunEnds[k];
      if (e < previous || e < 0) return "Signal \"" + s.Data->Name + "\": run ends out of order";
      if (e == INT64_MAX) return "Signal \"" + s.Data->Name + "\": a run ends at the last picosecond";
      previous = e;
      uint64_t index;
      if (onOwnGrid && !own.ChangeAt(e, index)) onOwnGrid = false;
      period = std::gcd(period, static_cast<uint64_t>(e) + 1);
      end = std::max(end, static_cast<uint64_t>(e) + 1);
    }
  }
  uint64_t samples = 0;
  if (onOwnGrid && own.ChangeAt(static_cast<int64_t>(end) - 1, samples) && samples <= kSrMaxWriteSamples) period = 0;
  else samples = end / period;
  const TSampleGrid grid(period ? kPsPerSecond / period : Doc.Traces.SampleRate);
  if (samples > kSrMaxWriteSamples)
    return "The signals need " + std::to_string(samples) + " samples (one per " + std::to_string(period) +
           " ps over " + std::to_string(end) + " ps), more than the " + std::to_string(kSrMaxWriteSamples) + " a session file may hold";
  const unsigned unitSize = static_cast<unsigned>((signals.size() + 7) / 8);

  // The format of the sigrok release whose session files we write.
  std::string metadata = "[global]\nsigrok version=0.5.2\n\n[device 1]\ncapturefile=logic-1\n";
  metadata += "total probes=" + std::to_string(signals.size()) + "\n";
  metadata += "samplerate=" + SampleRateText(grid.Rate) + "\n";
  metadata += "total analog=0\n";
  for (size_t i = 0; i < signals.size(); ++i) {
    std::string name = OneLine(signals[i].Data->Name);
    if (name.empty()) name = "D" + std::to_string(i);
    metadata += "probe" + std::to_string(i + 1) + "=" + name + "\n";
  }
  metadata += "unitsize=" + std::to_string(unitSize) + "\n";
  static const char kVersion[] = "2";

  const std::vector<TDeflatedMember> members = DeflateMembers(signals, grid, unitSize, samples);
  for (const TDeflatedMember& m : members)
    if (!m.Ok) return "Cannot write file \"" + Path + "\": the samples could not be compressed";

  // The archive is made in memory (deflated runs are small) and handed to
  // ReplaceFile, so a failure never leaves a partial file.
  zip_error_t err;
  zip_error_init(&err);
  zip_source_t* memory = zip_source_buffer_create(nullptr, 0, 0, &err);
  if (!memory) {
    zip_error_fini(&err);
    return "Cannot write file \"" + Path + "\"";
  }
  zip_t* zip = zip_open_from_source(memory, ZIP_TRUNCATE, &err);
  if (!zip) {
    zip_source_free(memory);
    zip_error_fini(&err);
    return "Cannot write file \"" + Path + "\"";
  }
  zip_error_fini(&err);
  zip_source_keep(memory);
  std::string error;
  auto add = [&](const std::string& Name, zip_source_t* Source) {
    if (!Source) {
      if (error.empty()) error = Name + ": " + zip_strerror(zip);
      return;
    }
    if (zip_file_add(zip, Name.c_str(), Source, ZIP_FL_ENC_UTF_8) < 0) {
      zip_source_free(Source);
      if (error.empty()) error = Name + ": " + zip_strerror(zip);
    }
  };
  add("version", zip_source_buffer(zip, kVersion, 1, 0));
  add("metadata", zip_source_buffer(zip, metadata.data(), metadata.size(), 0));
  for (size_t m = 0; m < members.size(); ++m) {
    auto* source = new TDeflatedSource(members[m]);
    zip_source_t* zs = zip_source_function(zip, &TDeflatedSource::Callback, source);
    if (!zs) delete source;
    add("logic-1-" + std::to_string(m + 1), zs);
  }
  if (!error.empty()) {
    zip_discard(zip);
    zip_source_free(memory);
    return "Cannot write file \"" + Path + "\": " + error;
  }
  if (zip_close(zip) < 0) {
    error = zip_strerror(zip);
    zip_discard(zip);
    zip_source_free(memory);
    return "Cannot write file \"" + Path + "\": " + error;
  }

  std::string replaceError;
  const bool ok = ReplaceFile(
      Path,
      [&](std::ostream& Out) {
        if (zip_source_open(memory) < 0) return false;
        std::vector<char> chunk(1 << 20);
        zip_int64_t n;
        while ((n = zip_source_read(memory, chunk.data(), chunk.size())) > 0) Out.write(chunk.data(), n);
        zip_source_close(memory);
        return n == 0 && static_cast<bool>(Out);
      },
      replaceError);
  zip_source_free(memory);
  return ok ? std::string() : replaceError;
}
