#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "file/DecodedCsv.h"
#include "model/WaveFormList.h"

TEST(DecodedCsv, FieldsAreQuotedOnlyWhenNeeded) {
  struct TCase {
    const char* In;
    const char* Out;
  } cases[] = {
      {"W: 48h", "W: 48h"},
      {"a,b", "\"a,b\""},
      {"say \"hi\"", "\"say \"\"hi\"\"\""},
      {"two\r\nlines", "\"two\r\nlines\""},
      {"", ""},
  };
  for (const TCase& c : cases) EXPECT_EQ(CsvField(c.In), c.Out) << c.In;
}

TEST(DecodedCsv, OneLinePerRunOfABusWithoutDecoder) {
  TWaveFormList list;
  TWaveForm* bus = list.AddBusTrace();
  bus->Data->Name = "Data,1";
  bus->Data->RunEnds = {9, 19};
  bus->Data->BusValues = {0x0A, 0xFF};
  std::string out;
  AppendDecodedCsv(out, 2, *bus);
  EXPECT_EQ(out, "2,\"Data,1\",0,9,0000000A,0\r\n2,\"Data,1\",10,19,000000FF,1\r\n");
}

// Output of several buffers' worth reaches the sink whole and in order, the
// lines that straddle a hand-over too; a sink that fails makes Finish say so.
TEST(DecodedCsv, LongOutputGoesThroughTheSinkWhole) {
  TWaveFormList list;
  TWaveForm* bus = list.AddBusTrace();
  bus->Data->Name = "B";
  std::vector<int64_t> ends;
  std::string expected = "# page 3 bus B decoder (none)\n";
  for (int64_t r = 0; r < 120000; ++r) {
    const int64_t start = r == 0 ? 0 : ends.back() + 1;
    ends.push_back(1000000000000 + 7 * r);
    if (r == 0) ends.back() = 5;
    const char* code = r % 2 ? "00000001" : "00000000";
    expected += std::to_string(start) + "\t" + std::to_string(ends.back()) + "\t" + code + "\t" +
                (r % 2 ? "1" : "0") + "\n";
  }
  bus->Data->RunEnds = ends;
  bus->Data->BusValues.assign(ends.size(), 0);
  for (size_t r = 1; r < ends.size(); r += 2) bus->Data->BusValues[r] = 1;

  std::string out;
  int handOvers = 0;
  TDecodedWriter writer([&](const char* Text, size_t Size) {
    out.append(Text, Size);
    ++handOvers;
    return true;
  });
  writer.Text(3, *bus);
  EXPECT_TRUE(writer.Finish());
  EXPECT_GT(handOvers, 2);
  EXPECT_EQ(out, expected);

  TDecodedWriter failing([](const char*, size_t) { return false; });
  failing.Text(3, *bus);
  EXPECT_FALSE(failing.Finish());
}

// A decoder's texts for many codes, on buses long enough that both threads
// format: each line carries the text of its own code, idle runs are left out
// of CSV, and the lines stay in order.
TEST(DecodedCsv, ManyCodesOfADecoderKeepTheirTextsAndOrder) {
  // Some texts are longer than most, some need quotes in CSV.
  auto textOf = [](uint32_t Code) {
    std::string text = "n" + std::to_string(Code);
    if (Code % 5 == 0) text += std::string(30, 'x');
    if (Code % 7 == 1) text += ",";
    return text;
  };
  struct TNumbers : TBusDecoder {
    std::function<std::string(uint32_t)> Text;
    std::string ItemText(uint32_t Code, int /*Radix*/) override { return Text(Code); }
  };
  TWaveFormList list;
  TWaveForm* bus = list.AddBusTrace();
  bus->Data->Name = "N";
  auto numbers = std::make_unique<TNumbers>();
  numbers->Text = textOf;
  bus->Decoder = std::move(numbers);
  bus->Decoder->Name = "numbers";
  std::string text = "# page 1 bus N decoder numbers\n", csv;
  for (int64_t r = 0; r < 200000; ++r) {
    const uint32_t code = r % 7 == 3 ? 0xFFFFFFFFu : static_cast<uint32_t>((r * 7919) % 100003);
    bus->Data->RunEnds.push_back(10 * r + 9);
    bus->Data->BusValues.push_back(code);
    char hex[9];
    std::snprintf(hex, sizeof hex, "%08X", code);
    const std::string times = std::to_string(10 * r) + "\t" + std::to_string(10 * r + 9);
    text += times + "\t" + hex + "\t" + textOf(code) + "\n";
    if (code != 0xFFFFFFFFu)
      csv += "1,N," + std::to_string(10 * r) + "," + std::to_string(10 * r + 9) + "," + hex + "," +
             CsvField(textOf(code)) + "\r\n";
  }
  std::string out;
  TDecodedWriter writer([&](const char* Text, size_t Size) {
    out.append(Text, Size);
    return true;
  });
  writer.Text(1, *bus);
  EXPECT_TRUE(writer.Finish());
  EXPECT_TRUE(out == text) << "text differs";
  out.clear();
  AppendDecodedCsv(out, 1, *bus);
  EXPECT_TRUE(out == csv) << "CSV differs";
}
