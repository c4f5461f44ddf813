#include "braille/serial_display.hh"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <thread>
#include <vector>

#include "support/script_line.hh"

namespace hapto {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes packet(uint8_t type, uint8_t key, uint8_t function, uint8_t mark = 0xF0) {
  return {0x00, 0x00, mark, 0x00, 0x00, 0x00, type, key, function};
}

class SerialDisplayTest : public ::testing::Test {
 protected:
  void open_with(int cells, int variant) {
    display.configure({"/dev/null", cells, variant});
    ASSERT_EQ(display.open(), 0);
  }
  void arrive(const Bytes& b) { line->incoming.insert(line->incoming.end(), b.begin(), b.end()); }
  // Every event that the bytes waiting now give.
  std::vector<DisplayInput> events() {
    std::vector<DisplayInput> out;
    while (display.input_waiting()) {
      if (auto e = display.read_input()) out.push_back(*e);
    }
    return out;
  }

  std::shared_ptr<test::LineScript> line = std::make_shared<test::LineScript>();
  SerialDisplay display{test::script_opener(line)};
};

TEST_F(SerialDisplayTest, Variant0SendsTheLineThenTheCursorPacket) {
  open_with(12, 0);
  const Bytes cells = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  display.write_line(cells, 4, false);
  Bytes expected = {0xFF, 0xFF, 0x31, 0x00, 12, 0x00};
  expected.insert(expected.end(), cells.begin(), cells.end());
  const Bytes cursor = {0xFF, 0xFF, 0x33, 0x00, 0x02, 0x00, 4, 0x11};
  expected.insert(expected.end(), cursor.begin(), cursor.end());
  EXPECT_EQ(line->sent, expected);

  // At the line width a second cursor packet with all eight dots follows.
  line->sent.clear();
  display.write_line(cells, 11, true);
  const Bytes tail = {0xFF, 0xFF, 0x33, 0x00, 0x02, 0x00, 11, 0x11,
                      0xFF, 0xFF, 0x33, 0x00, 0x02, 0x00, 11, 0xFF};
  ASSERT_EQ(line->sent.size(), 6u + 12u + 16u);
  EXPECT_EQ(Bytes(line->sent.begin() + 18, line->sent.end()), tail);
}

TEST_F(SerialDisplayTest, Variant1PutsTheCursorDotsIntoTheLine) {
  open_with(12, 1);
  Bytes cells(12, 0x80);
  display.write_line(cells, 3, true);
  Bytes expected = {0xFF, 0xFF, 0x02, 0x00, 0x01};
  cells[3] = 0x91;
  expected.insert(expected.end(), cells.begin(), cells.end());
  EXPECT_EQ(line->sent, expected);  // and no cursor packet at all
}

TEST_F(SerialDisplayTest, GuidesHaveNoCursorAndFillTheLine) {
  for (int variant : {0, 1}) {
    SCOPED_TRACE(variant);
    display.close();
    line->sent.clear();
    open_with(14, variant);
    display.show_guide(Bytes{0xC0, 0x80});
    Bytes expected = variant == 0 ? Bytes{0xFF, 0xFF, 0x31, 0x00, 14, 0x00}
                                  : Bytes{0xFF, 0xFF, 0x02, 0x00, 0x01};
    expected.push_back(0xC0);
    expected.push_back(0x80);
    expected.resize(expected.size() + 12, 0x00);
    EXPECT_EQ(line->sent, expected);
  }
}

TEST_F(SerialDisplayTest, AFullTransmitRingStopsThePacketAndSendsNoCellsAfterAShortHeader) {
  line->accepting = false;  // nothing leaves: the ring fills
  open_with(12, 1);
  const Bytes cells(12, 0x80);
  for (int i = 0; i < 60; ++i) display.show_guide(cells);  // 60 x 17 bytes: 4 left free
  display.write_line(Bytes(12, 0x40), 0, false);           // its header does not fit whole
  line->accepting = true;
  display.show_guide(Bytes{});  // a new line goes out once there is room, after the others
  ASSERT_EQ(line->sent.size(), 1024u + 17u);
  // The last line in the ring is cut after 4 header bytes; no 0x40 cell ever went out.
  EXPECT_EQ(Bytes(line->sent.begin() + 1020, line->sent.begin() + 1024),
            (Bytes{0xFF, 0xFF, 0x02, 0x00}));
  EXPECT_EQ(std::count(line->sent.begin(), line->sent.end(), 0x40), 0);
}

// A wait beside the keyboard watches the line's descriptor, and for room to send while bytes
// still wait in the transmit ring.
TEST_F(SerialDisplayTest, WakeupIsTheLinesDescriptorAndWaitingOutput) {
  line->descriptor = 7;
  EXPECT_EQ(display.wakeup().fd, -1);  // closed
  open_with(12, 1);
  EXPECT_EQ(display.wakeup().fd, 7);
  EXPECT_FALSE(display.wakeup().output);
  line->accepting = false;
  display.show_guide(Bytes(12, 0x80));
  EXPECT_TRUE(display.wakeup().output);
  line->accepting = true;
  display.input_waiting();  // every look at the line sends what waits
  EXPECT_FALSE(display.wakeup().output);
  display.close();
  EXPECT_EQ(display.wakeup().fd, -1);
}

// A device that went away closes the link at the next look at it (a wait, a read, a line
// sent); what it sent before is still read. The loss is said until the next open or close.
TEST_F(SerialDisplayTest, AGoneDeviceClosesTheLinkAndSaysSo) {
  enum class Look { kWakeup, kInput, kLine };
  for (Look look : {Look::kWakeup, Look::kInput, Look::kLine}) {
    SCOPED_TRACE(static_cast<int>(look));
    line->gone = false;
    line->descriptor = 7;
    open_with(12, 0);
    EXPECT_FALSE(display.lost());
    line->gone = true;
    switch (look) {
      case Look::kWakeup:
        EXPECT_EQ(display.wakeup().fd, -1);
        break;
      case Look::kInput:
        EXPECT_FALSE(display.input_waiting());
        break;
      case Look::kLine:
        display.write_line(Bytes(12, 0x80), 0, false);
        break;
    }
    EXPECT_FALSE(display.is_open());
    EXPECT_TRUE(display.lost());
    EXPECT_EQ(display.cells(), 0);
    line->gone = false;
    ASSERT_EQ(display.open(), 0);
    EXPECT_FALSE(display.lost());
    line->gone = true;
    display.input_waiting();
    display.close();
    EXPECT_FALSE(display.lost());
  }
  line->gone = false;
  open_with(12, 0);
  arrive(packet(3, 0x01, 0));
  line->gone = true;
  ASSERT_TRUE(display.input_waiting());
  EXPECT_EQ(display.read_input()->kind, DisplayInput::Kind::kCursor);
  EXPECT_FALSE(display.input_waiting());
  EXPECT_TRUE(display.lost());
}

TEST_F(SerialDisplayTest, CellsOutsideTheirRangeAreBounded) {
  const struct {
    int asked, used;
  } cases[] = {{46, 46}, {0, 12}, {11, 12}, {-5, 12}, {255, 255}, {256, 255}, {1000, 255}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.asked);
    display.close();
    open_with(c.asked, 0);
    EXPECT_EQ(display.cells(), c.used);
  }
  display.close();
  EXPECT_EQ(display.cells(), 0);
}

TEST_F(SerialDisplayTest, ALinkThatCannotOpenStaysClosed) {
  line->fail_open = true;
  display.configure({"/dev/null", 46, 0});
  EXPECT_NE(display.open(), 0);
  EXPECT_FALSE(display.is_open());
  display.show_guide(Bytes{1});
  EXPECT_TRUE(line->sent.empty());
}

TEST_F(SerialDisplayTest, PacketsBecomeEvents) {
  open_with(46, 0);
  using K = DisplayInput::Kind;
  const struct {
    const char* what;
    Bytes bytes;
    std::vector<DisplayInput> events;
  } cases[] = {
      {"function key", packet(0, 0, 0x40), {{K::kFunction, 0x40}}},
      {"braille keys", packet(1, 0xC8, 0), {{K::kDots, 0xC8}}},
      {"editing key", packet(2, 0x04, 0), {{K::kEditing, 0x04}}},
      {"cursor key", packet(3, 0x0D, 0), {{K::kCursor, 0x0D}}},
      {"routing key", packet(4, 10, 0), {{K::kRouting, 10}}},
      {"a function packet with a key code", packet(0, 1, 0x40), {}},
      {"an unknown type", packet(5, 1, 1), {}},
      {"five bytes alone", Bytes{0, 0, 0xF0, 0, 0}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    arrive(c.bytes);
    auto got = events();
    ASSERT_EQ(got.size(), c.events.size());
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].kind, c.events[i].kind);
      EXPECT_EQ(got[i].code, c.events[i].code);
    }
    EXPECT_FALSE(display.input_waiting());
    display.drain_input();
  }
}

TEST_F(SerialDisplayTest, AMisalignedPacketIsDroppedWithTheBytesAfterIt) {
  open_with(46, 0);
  Bytes burst = packet(4, 3, 0, 0x00);  // third byte not 0xF0
  Bytes good = packet(3, 0x01, 0);
  burst.insert(burst.end(), good.begin(), good.end());
  arrive(burst);
  auto got = events();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].kind, DisplayInput::Kind::kCursor);
  EXPECT_EQ(display.last_packet(), (std::array<uint8_t, 3>{3, 0x01, 0}));
}

TEST_F(SerialDisplayTest, APacketInPiecesIsCollectedUnlessItStopsComing) {
  open_with(46, 0);
  const Bytes p = packet(4, 7, 0);
  arrive(Bytes(p.begin(), p.begin() + 4));
  EXPECT_TRUE(events().empty());
  arrive(Bytes(p.begin() + 4, p.end()));
  auto got = events();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].code, 7);

  // A piece whose rest never comes is forgotten before the next packet.
  arrive(Bytes(p.begin(), p.begin() + 5));
  EXPECT_TRUE(events().empty());
  std::this_thread::sleep_for(SerialDisplay::kPartialTimeout * 2);
  arrive(packet(4, 9, 0));
  got = events();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].code, 9);
}

TEST_F(SerialDisplayTest, DrainDropsEverythingWaiting) {
  open_with(46, 0);
  arrive(packet(4, 3, 0));
  arrive(packet(4, 4, 0));
  display.drain_input();
  EXPECT_FALSE(display.input_waiting());
  EXPECT_FALSE(display.read_input());
}

}  // namespace
}  // namespace hapto
