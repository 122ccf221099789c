/*
 * Tests the protocol registry, the protocol chooser, line preselection and TProtSet.
 * ProtocolTable() fixes the rows in order. ProtocolRegistry() holds one shared prototype per row
 * whose class exists, followed by the decoder library's entries. FindByName looks prototypes up,
 * and CreateForBus makes per-bus decoders from them. TProtocolChooser walks two levels of those
 * prototypes: groups and their members. Because the registry is shared, any test that changes a
 * prototype must undo the change before it returns.
 */
#include <gtest/gtest.h>

#include "model/WaveFormList.h"
#include "protocols/I2CProt.h"
#include "protocols/ParallelProt.h"
#include "protocols/ProtGroup.h"
#include "protocols/ProtocolChooser.h"
#include "protocols/ProtocolList.h"
#include "protocols/SPIProt.h"
#include "protocols/SrdProtocol.h"

namespace {

TEST(ProtocolRegistry, TableRowsInOrder) {
  const auto& table = ProtocolTable();
  // One row per name in the list below, including the final "exit" row.
  ASSERT_EQ(table.size(), 25u);
  // "gproaser" is listed twice, at rows 4 and 5, so a lookup by that name can only reach the first
  // of the two rows.
  const char* names[] = {"gproall",       "gproi2c",       "gprospi",    "gpromw",        "gproaser",
                         "gproaser",      "miwi_93c46",    "miwi_93c46x16", "miwi_93s46", "miwi_93c56",
                         "miwi_93c56x16", "miwi_93S56",    "miwi_93C66", "miwi_93C66x16", "miwi_93S66",
                         "miwi_93C76",    "miwi_93C76x16", "miwi_93C86", "miwi_93C86x16", "miwi_7002",
                         "i2cx_i2c",      "spix_spi",      "aser_1",     "para_1",        "exit"};
  for (size_t i = 0; i < table.size(); ++i) EXPECT_EQ(table[i].Name, names[i]) << i;

  // A few rows in full: captions, info texts, both sets and the widths.
  EXPECT_EQ(table[0].InfoText, "Select a protocol");
  EXPECT_EQ(table[0].GroupId, (TProtSet{0}));
  EXPECT_EQ(table[5].Caption, "Parallel Protocol");
  EXPECT_EQ(table[5].GroupId, (TProtSet{8}));
  EXPECT_EQ(table[5].Groups, (TProtSet{6}));
  EXPECT_EQ(table[12].Caption, "93C66 X 8");
  EXPECT_EQ(table[12].InfoText, "Microwire 512 x 8");
  EXPECT_EQ(table[12].Groups, (TProtSet{0, 2}));
  EXPECT_EQ(table[12].AddrWidth, 9);
  EXPECT_EQ(table[12].DataWidth, 8);
  EXPECT_EQ(table[19].Caption, "7002");
  EXPECT_EQ(table[19].AddrWidth, 6);
  EXPECT_EQ(table[21].Caption, "SPI 0,0");
  EXPECT_EQ(table[21].Groups, (TProtSet{0, 3}));
  EXPECT_EQ(table[20].DataWidth, 8);
  EXPECT_EQ(table[20].AddrWidth, 7);
  EXPECT_EQ(table[24].Caption, "...");
  EXPECT_EQ(table[24].Groups, (TProtSet{4}));
  // The exit row belongs to group 4 but names no group of its own, unlike the group rows 0 and 5
  // checked above.
  EXPECT_TRUE(table[24].GroupId.Empty());
}

TEST(ProtocolRegistry, PrototypesFollowTheTableAndClasses) {
  const auto& registry = ProtocolRegistry();
  // Every row whose class exists yields one prototype, in table order; the
  // decoder library's follow, after their group entry.
  std::vector<std::string> expected;
  // The expected order is rebuilt from the table itself, so rows whose class cannot be created
  // drop out of both lists alike.
  for (const auto& info : ProtocolTable())
    if (TProtocolList::CreateFromInfo(info)) expected.push_back(info.Caption);
  for (const auto& info : SrdProtocolTable()) expected.push_back(info.Caption);
  std::vector<std::string> captions;
  for (const auto& p : registry) captions.push_back(p->Caption);
  EXPECT_EQ(captions, expected);

  EXPECT_NE(dynamic_cast<TProtGroup*>(registry.FindByName("gproall")), nullptr);
  EXPECT_NE(dynamic_cast<TI2CProt*>(registry.FindByName("i2cx_i2c")), nullptr);
  EXPECT_NE(dynamic_cast<TSPIProt*>(registry.FindByName("spix_spi")), nullptr);
  EXPECT_NE(dynamic_cast<TParallelProt*>(registry.FindByName("para_1")), nullptr);
  EXPECT_NE(dynamic_cast<TProtExit*>(registry.FindByName("exit")), nullptr);
  // A name whose prefix matches no protocol class gives no prototype.
  EXPECT_EQ(TProtocolList::CreateFromInfo(TProtInfo{"xyz_1", "", "", {}, {}, 0, 0}), nullptr);
  if (!SrdDecoders().empty()) {
    // Index 25 holding the library's group means all 25 table rows produced a prototype; more than
    // 26 captions means at least one decoder follows that group entry.
    ASSERT_GT(captions.size(), 26u);
    EXPECT_EQ(captions[25], "Decoder Library");
    EXPECT_NE(dynamic_cast<TSrdProtocol*>(registry.FindByName("srd:uart")), nullptr);
    EXPECT_EQ(registry.FindByName("srd:eeprom24xx"), nullptr);  // it reads no lines
  }
  // "gpr" shares the first letters of the group names but still creates nothing.
  EXPECT_EQ(TProtocolList::CreateFromInfo(TProtInfo{"gpr", "", "", {}, {}, 0, 0}), nullptr);
  // Registry prototypes belong to no bus; only CreateForBus sets an owner.
  EXPECT_EQ(registry.FindByName("i2cx_i2c")->Owner, nullptr);
}

TEST(ProtocolRegistry, FindByNameIsFirstMatchAndCaseSensitive) {
  const auto& registry = ProtocolRegistry();
  TProtocol* entry = nullptr;
  ASSERT_TRUE(registry.FindByName("gproaser", entry));
  EXPECT_EQ(entry->Caption, "Asynchronous Serial Protocol");
  // GroupId 7 is row 4's entry, not row 5's, whose GroupId is 8: the first of the two "gproaser"
  // rows wins.
  EXPECT_EQ(entry->GroupId, (TProtSet{7}));
  EXPECT_FALSE(registry.FindByName("I2CX_I2C", entry));
  EXPECT_FALSE(registry.FindByName("", entry));
  EXPECT_EQ(entry->Caption, "Asynchronous Serial Protocol");  // untouched on failure
}

TEST(ProtocolRegistry, CreateForBus) {
  const auto& registry = ProtocolRegistry();
  TWaveFormList list;
  TWaveForm* bus = list.AddBusTrace();

  // Group entries only organise the chooser and create no decoder for a bus.
  for (const char* group : {"gproall", "gproi2c", "gprospi", "gpromw", "gproaser"})
    EXPECT_EQ(registry.FindByName(group)->CreateForBus(bus), nullptr) << group;

  auto exitEntry = registry.FindByName("exit")->CreateForBus(bus);
  ASSERT_NE(dynamic_cast<TProtExit*>(exitEntry.get()), nullptr);

  TProtocol* prototype = registry.FindByName("i2cx_i2c");
  prototype->Labels.push_back("extra");  // settings of the prototype are not copied
  auto decoder = prototype->CreateForBus(bus);
  // Restores the shared prototype so that later tests see its usual labels.
  prototype->Labels.pop_back();
  ASSERT_NE(dynamic_cast<TI2CProt*>(decoder.get()), nullptr);
  EXPECT_EQ(decoder->Owner, bus);
  // Eleven labels come from the class itself, without the "extra" label added to the prototype
  // above.
  EXPECT_EQ(decoder->Labels.size(), 11u);
  EXPECT_EQ(decoder->Name, "i2cx_i2c");
  EXPECT_EQ(decoder->InfoText, "I2C Protocol");
  EXPECT_EQ(decoder->DataWidth, 8);

  // A decoder can also be made without a bus; its Owner then stays null.
  auto loose = prototype->CreateForBus(nullptr);
  ASSERT_NE(loose, nullptr);
  EXPECT_EQ(loose->Owner, nullptr);
}

// Maps entries to their captions so whole levels can be compared at once.
std::vector<std::string> Captions(const std::vector<TProtocol*>& Entries) {
  std::vector<std::string> out;
  for (const TProtocol* p : Entries) out.push_back(p->Caption);
  return out;
}

// The chooser's two levels: a member shows its group's entries under "...";
// "..." leads back to "All Protocols"; a group lists its members, and a
// click there goes to that member's level.
TEST(ProtocolChooser, LevelsAndMembers) {
  using TTexts = std::vector<std::string>;
  TTexts groups = {"All Protocols", "I2C Protocol", "SPI Protocol", "Microwire Protocol",
                   "Asynchronous Serial Protocol", "Parallel Protocol"};
  // The decoder library's group is offered only when any library decoders are present.
  if (!SrdDecoders().empty()) groups.push_back("Decoder Library");
  TProtocolChooser c;
  EXPECT_EQ(Captions(c.Entries), groups);
  // A new chooser shows the group level with nothing selected, so Index is -1.
  EXPECT_EQ(c.Index, -1);
  EXPECT_EQ(c.Shown, nullptr);

  ASSERT_TRUE(c.Select("spix_spi"));
  // Selecting a member switches to its group's level: "..." at index 0, then the group's members,
  // with the selected member at index 1.
  EXPECT_EQ(Captions(c.Entries), (TTexts{"...", "SPI 0,0"}));
  EXPECT_EQ(c.Index, 1);
  EXPECT_EQ(c.Shown, ProtocolRegistry().FindByName("spix_spi"));
  EXPECT_FALSE(c.ShowsGroup());
  EXPECT_FALSE(c.Select("nothing"));
  // A failed Select leaves the current level and Index as they were.
  EXPECT_EQ(c.Index, 1);

  c.Choose(0);  // "..."
  EXPECT_EQ(Captions(c.Entries), groups);
  EXPECT_EQ(c.Index, 0);
  EXPECT_TRUE(c.ShowsGroup());
  EXPECT_EQ(c.Members.size(), 18u);

  c.Choose(5);  // the parallel group, whose Name is the serial group's
  EXPECT_EQ(Captions(c.Members), (TTexts{"Parallel Protocol"}));
  c.Choose(3);
  EXPECT_EQ(c.Members.size(), 14u);
  // Microwire rows 6 to 19 give 14 members, so index 13 is the last one, "miwi_7002"; its level
  // then holds "..." plus those 14, making 15 entries.
  c.ClickMember(13);
  EXPECT_EQ(c.Chosen()->Name, "miwi_7002");
  EXPECT_EQ(c.Entries.size(), 15u);
  EXPECT_EQ(c.Entries[0]->Caption, "...");

  c.Choose(-1);  // nothing chosen: the shown entry stays
  EXPECT_EQ(c.Chosen(), nullptr);
  EXPECT_EQ(c.Shown->Name, "miwi_7002");
}

// Lines are preselected by name, never over a choice; Microwire only while
// none of its lines is chosen.
TEST(ProtocolChooser, PreselectLines) {
  // "CLK" appears at both 2 and 6; the spix_spi case expects 2, the first match. There is no "SCL"
  // and no "RxD", which is why those lines stay at -1.
  const std::vector<std::string> names = {"CS", "X", "CLK", "DI", "DO", "SDA", "CLK"};
  struct {
    const char* Protocol;
    std::vector<int> Before, After;  // SCL SDA / CLK DI DO CS / RxD
  } cases[] = {
      {"i2cx_i2c", {}, {-1, 5}},
      {"spix_spi", {-1, 1, -1, -1}, {2, 1, 4, 0}},
      {"miwi_93c46", {}, {2, 3, 4, 0}},
      {"miwi_93c46", {-1, -1, -1, 1}, {-1, -1, -1, 1}},
      {"aser_1", {}, {-1}},
      {"para_1", {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Protocol);
    std::vector<int> chosen = c.Before;
    PreselectLines(*ProtocolRegistry().FindByName(c.Protocol), names, chosen);
    EXPECT_EQ(chosen, c.After);
  }
}

TEST(ProtSet, StoredBitLayout) {
  const TProtSet s{0, 7, 8, 255};
  const auto bytes = s.ToBytes();
  // Bits are packed least significant first into 32 bytes: members 0 and 7 give 0x81 in byte 0,
  // member 8 gives bit 0 of byte 1, and member 255 gives bit 7 of byte 31.
  EXPECT_EQ(bytes[0], 0x81);
  EXPECT_EQ(bytes[1], 0x01);
  EXPECT_EQ(bytes[31], 0x80);
  EXPECT_EQ(TProtSet::FromBytes(bytes), s);
  EXPECT_TRUE((TProtSet{0, 2}).ContainsAll(TProtSet{2}));
  EXPECT_FALSE((TProtSet{0, 2}).ContainsAll(TProtSet{2, 6}));
  // The empty set is contained in every set.
  EXPECT_TRUE((TProtSet{0, 2}).ContainsAll(TProtSet{}));
  // Members outside 0..255 are reported as absent rather than wrapped.
  EXPECT_FALSE(s.Contains(256));
  EXPECT_FALSE(s.Contains(-1));
}

}  // namespace
