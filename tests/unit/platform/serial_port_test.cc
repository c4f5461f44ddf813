#include "platform/serial_port.hh"

#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <memory>

#include "support/script_line.hh"

namespace hapto {
namespace {

class SerialPortTest : public ::testing::Test {
 protected:
  PortConfig good_config() {
    PortConfig c;
    c.transmit_buffer = transmit.data();
    c.receive_buffer = receive.data();
    c.transmit_size = static_cast<uint16_t>(transmit.size());
    c.receive_size = static_cast<uint16_t>(receive.size());
    return c;
  }

  std::shared_ptr<test::LineScript> line = std::make_shared<test::LineScript>();
  SerialPortDriver driver{test::script_opener(line)};
  std::array<uint8_t, 1024> transmit{};
  std::array<uint8_t, 1024> receive{};
};

TEST_F(SerialPortTest, ConfigurationChecksStopAtTheFirstFailure) {
  struct Case {
    const char* what;
    int slot;
    void (*spoil)(PortConfig&);
    int code;
  };
  const Case cases[] = {
      {"slot 4", 4, [](PortConfig&) {}, port_error::kBadSlot},
      {"slot -1", -1, [](PortConfig&) {}, port_error::kBadSlot},
      // A bad slot is reported before a bad speed.
      {"slot and speed", 4, [](PortConfig& c) { c.speed_code = 12; }, port_error::kBadSlot},
      {"speed 12", 0, [](PortConfig& c) { c.speed_code = 12; }, port_error::kBadSpeed},
      {"speed before mode", 0, [](PortConfig& c) { c.speed_code = 12, c.mode = 0; },
       port_error::kBadSpeed},
      {"mode 0", 0, [](PortConfig& c) { c.mode = 0; }, port_error::kBadMode},
      {"mode 6", 0, [](PortConfig& c) { c.mode = 6; }, port_error::kBadMode},
      {"no transmit buffer", 0, [](PortConfig& c) { c.transmit_buffer = nullptr; },
       port_error::kNoBuffer},
      {"no receive buffer", 0, [](PortConfig& c) { c.receive_buffer = nullptr; },
       port_error::kNoBuffer},
      {"buffer before size", 0,
       [](PortConfig& c) { c.receive_buffer = nullptr, c.transmit_size = 0; },
       port_error::kNoBuffer},
      {"transmit size 0", 0, [](PortConfig& c) { c.transmit_size = 0; }, port_error::kNoBufferSize},
      {"receive size 0", 0, [](PortConfig& c) { c.receive_size = 0; }, port_error::kNoBufferSize},
      {"I/O base 0", 0, [](PortConfig& c) { c.io_base = 0; }, port_error::kNoIoBase},
      {"interrupt line 0", 0, [](PortConfig& c) { c.interrupt_line = 0; },
       port_error::kNoInterruptLine},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PortConfig config = good_config();
    c.spoil(config);
    EXPECT_EQ(driver.open_port(c.slot, config), c.code);
  }
  // Nothing was touched: the device was never opened and slot 0 is still closed.
  EXPECT_EQ(line->opens, 0);
  EXPECT_EQ(driver.write_byte(0, 1), port_error::kTransmitFull);
  for (int mode = 1; mode <= 5; ++mode) {
    PortConfig config = good_config();
    config.mode = static_cast<uint8_t>(mode);
    EXPECT_EQ(driver.open_port(1, config), 0) << mode;
  }
}

TEST_F(SerialPortTest, ADeviceThatDoesNotOpenIsReported) {
  line->fail_open = true;
  EXPECT_EQ(driver.open_port(0, good_config()), port_error::kNoDevice);
  SerialPortDriver real{[](const PortConfig& c) {
    return open_serial_device("/nonexistent/serial", baud_of_speed_code(c.speed_code),
                              c.line_control);
  }};
  EXPECT_EQ(real.open_port(0, good_config()), port_error::kNoDevice);
}

TEST_F(SerialPortTest, BadSlotsGiveTheirResults) {
  EXPECT_EQ(driver.close_port(4), port_error::kBadSlot);
  EXPECT_EQ(driver.write_byte(4, 7), port_error::kBadSlot);
  EXPECT_EQ(driver.read_byte(4), 0);
  EXPECT_EQ(driver.received_count(-1), 0);
}

TEST_F(SerialPortTest, TheTransmitRingRefusesTheByteAfterItIsFull) {
  line->accepting = false;  // the transmitter does not drain the ring
  ASSERT_EQ(driver.open_port(0, good_config()), 0);
  for (int i = 0; i < 1024; ++i) ASSERT_EQ(driver.write_byte(0, static_cast<uint8_t>(i)), 0) << i;
  EXPECT_EQ(driver.write_byte(0, 0xAA), port_error::kTransmitFull);
  EXPECT_EQ(driver.transmit_count(0), 1024);
  // Once the far end takes bytes again, the ring drains in order and takes new ones.
  line->accepting = true;
  driver.service(0);
  EXPECT_EQ(driver.transmit_count(0), 0);
  ASSERT_EQ(line->sent.size(), 1024u);
  EXPECT_EQ(line->sent[0], 0);
  EXPECT_EQ(line->sent[1023], 0xFF);
  EXPECT_EQ(driver.write_byte(0, 0xAA), 0);
}

TEST_F(SerialPortTest, ReadingAnEmptyRingGivesZeroAndLeavesTheCount) {
  ASSERT_EQ(driver.open_port(0, good_config()), 0);
  EXPECT_EQ(driver.read_byte(0), 0);
  EXPECT_EQ(driver.received_count(0), 0);
  line->incoming = {0x00, 0x41};
  EXPECT_EQ(driver.received_count(0), 2);
  EXPECT_EQ(driver.read_byte(0), 0x00);  // a received 0 reads like nothing: ask the count
  EXPECT_EQ(driver.received_count(0), 1);
  EXPECT_EQ(driver.read_byte(0), 0x41);
  EXPECT_EQ(driver.read_byte(0), 0);
  EXPECT_EQ(driver.received_count(0), 0);
}

TEST_F(SerialPortTest, TheReceiveRingWrapsAndDropsWhatFindsItFull) {
  PortConfig config = good_config();
  config.receive_size = 8;
  ASSERT_EQ(driver.open_port(0, config), 0);
  for (int round = 0; round < 3; ++round) {
    for (int i = 0; i < 10; ++i) line->incoming.push_back(static_cast<uint8_t>(round * 16 + i));
    EXPECT_EQ(driver.received_count(0), 8);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(driver.read_byte(0), round * 16 + i);
    EXPECT_EQ(driver.received_count(0), 0);  // the two beyond the ring's size were dropped
  }
}

TEST_F(SerialPortTest, CloseDropsWhatWaitsAndANewOpenStartsAfresh) {
  line->accepting = false;
  ASSERT_EQ(driver.open_port(0, good_config()), 0);
  for (int i = 0; i < 1024; ++i) driver.write_byte(0, 1);
  line->incoming = {5, 6, 7};
  EXPECT_EQ(driver.received_count(0), 3);
  EXPECT_EQ(driver.close_port(0), 0);
  EXPECT_EQ(driver.transmit_count(0), 0);
  EXPECT_EQ(driver.received_count(0), 0);
  line->accepting = true;
  ASSERT_EQ(driver.open_port(0, good_config()), 0);
  EXPECT_EQ(driver.write_byte(0, 0x42), 0);
  driver.service(0);
  ASSERT_EQ(line->sent.size(), 1u);  // only the new byte: the old ones were dropped
  EXPECT_EQ(line->sent[0], 0x42);
}

TEST(SerialSpeedTable, BaudRatesOfTheSpeedCodes) {
  const int expected[] = {75, 150, 300, 600, 1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200};
  for (uint16_t code = 0; code < 12; ++code) EXPECT_EQ(baud_of_speed_code(code), expected[code]);
  EXPECT_EQ(baud_of_speed_code(12), 0);
}

// The real device code on a pseudo-terminal: raw 9600 8N1, and the modem lines that a
// pseudo-terminal lacks are no reason to fail.
class SerialPtyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(openpty(&master_, &slave_, name_, nullptr, nullptr), 0);
    c.transmit_buffer = tx_.data();
    c.receive_buffer = rx_.data();
    c.transmit_size = c.receive_size = 64;
  }
  void TearDown() override {
    ::close(master_);
    ::close(slave_);
  }
  int master_ = -1, slave_ = -1;
  char name_[128] = {};
  std::array<uint8_t, 64> tx_{}, rx_{};
  // The real device code, on this test's pseudo-terminal.
  SerialPortDriver driver{[this](const PortConfig& config) {
    return open_serial_device(name_, baud_of_speed_code(config.speed_code), config.line_control);
  }};
  PortConfig c;
};

TEST_F(SerialPtyTest, OpensRawAt9600With8DataBitsNoParityOneStopBit) {
  ASSERT_EQ(driver.open_port(0, c), 0);
  termios t{};
  ASSERT_EQ(tcgetattr(slave_, &t), 0);
  EXPECT_EQ(cfgetospeed(&t), B9600);
  EXPECT_EQ(cfgetispeed(&t), B9600);
  EXPECT_EQ(t.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
  EXPECT_EQ(t.c_cflag & (PARENB | CSTOPB | CRTSCTS), 0u);
  EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG), 0u);
  EXPECT_EQ(t.c_iflag & (IXON | IXOFF | ICRNL), 0u);
  EXPECT_EQ(t.c_oflag & OPOST, 0u);

  // A 9-byte burst from the far end is in the ring at once; bytes written reach the far end.
  const uint8_t burst[] = {0, 0, 0xF0, 0, 0, 0, 3, 0x0D, 0};
  ASSERT_EQ(::write(master_, burst, sizeof burst), 9);
  usleep(20000);
  EXPECT_EQ(driver.received_count(0), 9);
  for (uint8_t b : burst) EXPECT_EQ(driver.read_byte(0), b);
  for (uint8_t b : {0xFF, 0x0D, 0x0A, 0x11}) ASSERT_EQ(driver.write_byte(0, b), 0);
  driver.service(0);
  uint8_t got[8] = {};
  usleep(20000);
  ASSERT_EQ(::read(master_, got, sizeof got), 4);  // no line-end translation on the way
  EXPECT_EQ(got[0], 0xFF);
  EXPECT_EQ(got[1], 0x0D);
  EXPECT_EQ(got[2], 0x0A);
  EXPECT_EQ(got[3], 0x11);
  EXPECT_EQ(driver.close_port(0), 0);
}

// The descriptor to wait on is the device's: readable once the far end has sent, and none
// while the slot is closed.
TEST_F(SerialPtyTest, DescriptorBecomesReadableWhenBytesArrive) {
  EXPECT_EQ(driver.descriptor(0), -1);
  ASSERT_EQ(driver.open_port(0, c), 0);
  pollfd p{driver.descriptor(0), POLLIN, 0};
  ASSERT_GE(p.fd, 0);
  EXPECT_EQ(poll(&p, 1, 0), 0);
  const uint8_t byte = 0x42;
  ASSERT_EQ(::write(master_, &byte, 1), 1);
  EXPECT_EQ(poll(&p, 1, 1000), 1);
  EXPECT_EQ(driver.received_count(0), 1);
  EXPECT_EQ(poll(&p, 1, 0), 0);  // taken into the ring
  EXPECT_EQ(driver.close_port(0), 0);
  EXPECT_EQ(driver.descriptor(0), -1);
}

// A pseudo-terminal whose far end closed is a device gone for good: the driver says so, where
// a wait on it would end at once again and again.
TEST_F(SerialPtyTest, AClosedFarEndIsALineGone) {
  EXPECT_FALSE(driver.line_gone(0));  // closed
  ASSERT_EQ(driver.open_port(0, c), 0);
  EXPECT_EQ(driver.received_count(0), 0);
  EXPECT_FALSE(driver.line_gone(0));  // open, nothing sent: still there
  ::close(master_);
  master_ = -1;
  EXPECT_EQ(driver.received_count(0), 0);
  EXPECT_TRUE(driver.line_gone(0));
  EXPECT_EQ(driver.close_port(0), 0);
  EXPECT_FALSE(driver.line_gone(0));
}

}  // namespace
}  // namespace hapto
