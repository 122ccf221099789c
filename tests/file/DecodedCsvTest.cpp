#include <gtest/gtest.h>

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
