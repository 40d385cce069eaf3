/*
 * Checks the simulated controller's command side: which channel bytes decodeChannelByte accepts
 * and what they select, how CommandDecoder picks commands out of padded 256-byte blocks and out of
 * a stream split across writes, the text form of a reading, and that each reply carries the
 * reading of the channel chosen by the command before it.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "link/sim/command_decoder.h"
#include "link/sim/simulated_board.h"

using namespace boardlink::sim;

TEST(ChannelByte, SelectsSingleInputsAndPairs) {
    // Each case gives a byte, whether it is accepted, whether it selects a pair, and the input or
    // pair it must select.
    struct Case {
        int byte;
        bool valid, differential;
        int first, second;
    };
    // clang-format off
    const Case cases[] = {
        {0xB0, true, false, 0, 0},  {0xB8, true, false, 1, 0},  {0xB1, true, false, 2, 0},
        {0xBA, true, false, 5, 0},  {0xBE, true, false, 13, 0}, {0xBC, true, false, 9, 0},
        {0xA3, true, true, 6, 7},   {0xA7, true, true, 14, 15}, {0xA8, false, false, 0, 0},
        {0x30, false, false, 0, 0},
    };
    // clang-format on
    for (const Case& c : cases) {
        ChannelSelection sel;
        // Validity is asserted first. For a refused byte the selection is never compared, so
        // whatever it holds does not matter.
        ASSERT_EQ(decodeChannelByte(c.byte, sel), c.valid) << std::hex << c.byte;
        if (!c.valid) continue;
        EXPECT_EQ(sel.differential, c.differential) << std::hex << c.byte;
        EXPECT_EQ(sel.first, c.first) << std::hex << c.byte;
        // The second input is compared only for pairs, since single inputs leave it unchecked.
        if (c.differential) {
            EXPECT_EQ(sel.second, c.second) << std::hex << c.byte;
        }
    }
}

TEST(CommandDecoder, FramesCommandsInPaddedBlocksAndSplitStreams) {
    CommandDecoder d;
    // The 11 command characters and 245 spaces make one 256-byte block, and the spaces yield no
    // further command.
    const std::string block = "MSxLTA5RRXZ" + std::string(245, ' ');
    auto cmds = d.feed(block.data(), block.size());
    ASSERT_EQ(cmds.size(), 1u);
    EXPECT_EQ(cmds[0].kind, Command::Kind::Scan);
    EXPECT_EQ(cmds[0].channelByte, 0xA5);

    // Split across writes, with junk in between that is skipped.
    EXPECT_TRUE(d.feed("I", 1).empty());
    cmds = d.feed("Z??MSxLT", 8);
    ASSERT_EQ(cmds.size(), 1u);
    EXPECT_EQ(cmds[0].kind, Command::Kind::Identify);
    cmds = d.feed("B8RRXZ", 6);
    ASSERT_EQ(cmds.size(), 1u);
    EXPECT_EQ(cmds[0].channelByte, 0xB8);

    // Lower-case channel digits are not the controller's language.
    EXPECT_TRUE(d.feed("MSxLTb8RRXZ", 11).empty());
}

// Six upper-case hexadecimal digits of the 24-bit code, then a carriage return.
TEST(SimulatedBoard, AReadingIsSixHexadecimalDigitsAndACarriageReturn) {
    EXPECT_EQ(SimulatedBoard::readingReply(0x000000), "000000\r");
    EXPECT_EQ(SimulatedBoard::readingReply(0x00001F), "00001F\r");
    EXPECT_EQ(SimulatedBoard::readingReply(0xABCDEF), "ABCDEF\r");
    // A value wider than 24 bits still gives six digits.
    EXPECT_EQ(SimulatedBoard::readingReply(0x7FFFFFFF), "FFFFFF\r");
}

TEST(SimulatedBoard, RepliesCarryTheChannelSelectedByThePreviousCommand) {
    SimulatedBoard board;
    // No noise and a fixed clock make the board's reading equal to the model's exact code at 3 s.
    board.setNoiseCodes(0);
    board.setClock([] { return 3.0; });
    const BoardModel model;
    const auto in = model.inputsFor(BoardModel::loadsAt(3.0));
    const auto reply = [&](const char* command) {
        const std::string block = command + std::string(245, ' ');
        board.hostWrites(block.data(), block.size());
        char out[256];
        // hostReads returns how many bytes it delivered, so the string holds just the reply.
        return std::string(out, board.hostReads(out, sizeof out));
    };
    // Its own reply belongs to whatever was selected before, and it is ignored.
    reply("MSxLTA3RRXZ");  // selects CH06 - CH07
    EXPECT_EQ(reply("MSxLTB9RRXZ"), SimulatedBoard::readingReply(BoardModel::exactCode(in[6] - in[7])));
    // The reply to B0 carries the selection made by B9, which the test expects to be input 3.
    EXPECT_EQ(reply("MSxLTB0RRXZ"), SimulatedBoard::readingReply(BoardModel::exactCode(in[3])));
}

// The board works out only the loads a reading needs; every channel the
// converter can select still reads what the whole model gives.
TEST(SimulatedBoard, EverySelectableChannelReadsTheWholeModel) {
    SimulatedBoard board;
    board.setNoiseCodes(0);
    // The board and the model get the same jumper gain, so the model's inputs are the board's.
    board.setJumperGain(25);
    board.setClock([] { return 17.25; });
    BoardModel model;
    model.setJumperGain(25);
    const auto in = model.inputsFor(BoardModel::loadsAt(17.25));
    const auto send = [&](int channelByte) {
        char command[12];
        // %02X writes upper-case digits, which the decoder requires. Eleven characters and the NUL
        // fill the 12 bytes.
        std::snprintf(command, sizeof command, "MSxLT%02XRRXZ", channelByte);
        const std::string block = command + std::string(245, ' ');
        board.hostWrites(block.data(), block.size());
        char out[256];
        return std::string(out, board.hostReads(out, sizeof out));
    };
    // Bytes refused by decodeChannelByte are skipped, so only selectable channels are sent.
    for (int channelByte = 0xA0; channelByte <= 0xBF; ++channelByte) {
        ChannelSelection sel;
        if (!decodeChannelByte(channelByte, sel)) continue;
        send(channelByte);
        const double volts = sel.differential ? in[sel.first] - in[sel.second] : in[sel.first];
        // The reply to the following B0 command carries the channel just selected.
        EXPECT_EQ(send(0xB0), SimulatedBoard::readingReply(BoardModel::exactCode(volts))) << std::hex << channelByte;
    }
}
