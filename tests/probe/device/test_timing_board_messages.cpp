// The timing board's command and answer messages: their bodies, and how an answer acts on a
// board (without a connection; the exchange itself runs in test_timing_board.cpp).

#include "framework/archive/error_codes.h"
#include "message/KMessageWriter.h"
#include "probe/device/KMessageController2TimingBoard_Command.h"
#include "probe/device/KMessageController2TimingBoard_CommandWithData.h"
#include "probe/device/KMessageTimingBoard2Controller_commandWithData.h"
#include "probe/device/KTimingBoard.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using Command = KMessageController2TimingBoard_CommandWithData;
using Answer = KMessageTimingBoard2Controller_commandWithData;

// The buffer is exactly BodyLength() bytes long, so the encoded bytes must fit that length. The
// result is a std::string built from the whole range, so zero bytes inside a body are kept and
// compared.
std::string Body(const KMessage& message)
{
    std::vector<uint8_t> bytes(message.BodyLength());
    KMessageWriter writer(bytes.data(), bytes.size());
    EXPECT_EQ(0, message.Encode(writer));
    return std::string(bytes.begin(), bytes.end());
}

// An answer as the network object hands it over: the received bytes in use.
std::unique_ptr<Answer> Received(const std::string& body)
{
    // A default answer has length 0, so its length must come from the body. That length counts the
    // two opcode bytes as well as the data.
    auto answer = std::make_unique<Answer>();
    answer->SetLength(static_cast<uint16_t>(body.size()));
    answer->SetBytes(0, static_cast<uint16_t>(body.size()), reinterpret_cast<const uint8_t*>(body.data()));
    return answer;
}

class TimingBoardMessages : public ::testing::Test {
protected:
    // The error list is shared by the whole process; errors left by an earlier test would
    // otherwise show up in the exact lists compared here.
    void SetUp() override { KErrorHandler::DestroyAll(); }
};

TEST_F(TimingBoardMessages, CommandBodiesHoldTheOpcodeAndTheDataWritten)
{
    // The opcode goes low byte first: 259 is 0x0103, sent as 03 01. The expected strings carry
    // explicit lengths because a literal alone would end at its first zero byte.
    EXPECT_EQ(std::string("\x03\x01", 2), Body(Command(259, 0, 0, 0, 0)));
    // The count of 1 puts only 0x39 in the body; the second data argument is left out.
    EXPECT_EQ(std::string("\x0a\x01\x39", 3), Body(Command(266, 1, 0x39, 0, 0)));
    EXPECT_EQ(std::string("\x17\x02\x04\x01", 4), Body(Command(535, 2, 4, 1, 0)));
    // Beyond two data bytes the caller writes the rest.
    Command beep(536, 3, 0x64, 0x00, 0);
    // Three data bytes are announced, but the constructor takes only two, so the length is 2 + 2 =
    // 4. Writing byte 4 then extends it to 5.
    EXPECT_EQ(4, beep.GetLength());
    beep.SetByte(4, 1);
    EXPECT_EQ(std::string("\x18\x02\x64\x00\x01", 5), Body(beep));

    const uint8_t data[] = {1, 2, 3};
    // Given an array, the constructor puts all three data bytes in use at once.
    EXPECT_EQ(std::string("\x09\x04\x01\x02\x03", 5), Body(Command(1033, 3, data, 0)));
    EXPECT_EQ(std::string("\x00\x00", 2), Body(Command()));
    EXPECT_EQ(std::string("\x03\x01", 2), Body(KMessageController2TimingBoard_Command(259)));
}

TEST_F(TimingBoardMessages, ARewrittenOpcodeMakesAnotherCommandWithTheSameData)
{
    Command command(264, 1, 0x7E, 0, 0);
    // Bytes 0 and 1 are the opcode itself: 264 (08 01) becomes 00 02, which reads as 0x0200 = 512,
    // while the data byte at index 2 stays.
    command.SetByte(0, 0x00);
    command.SetByte(1, 0x02);
    EXPECT_EQ(512, command.GetOpcode());
    EXPECT_EQ(std::string("\x00\x02\x7e", 3), Body(command));
}

TEST_F(TimingBoardMessages, AnAnswerHasNothingInUseUntilTheReceiverSaysSo)
{
    Answer answer(260, 2, 0x39, 0x30, 9);
    // The constructor stores opcode and data but leaves the length at 0; SetLength(4) below brings
    // the stored bytes into use unchanged.
    EXPECT_EQ(0, answer.GetLength());
    EXPECT_EQ(9, answer.GetReplyToNumber());
    answer.SetLength(4);
    EXPECT_EQ(std::string("\x04\x01\x39\x30", 4), Body(answer));
    EXPECT_EQ(0, Answer().GetLength());
}

TEST_F(TimingBoardMessages, TheThreeClassesAreRegisteredAsByteRuns)
{
    for (const int number : {320, 321, 326}) {
        std::unique_ptr<KAnyObject> object(KAnyObject::CreateInstance(number));
        // An assertion that ends the test, since the next line dereferences the object.
        ASSERT_NE(nullptr, object) << number;
        EXPECT_EQ(number, object->GetClassID());
        EXPECT_NE(nullptr, dynamic_cast<KMessageNBytes*>(object.get()));
    }
}

TEST_F(TimingBoardMessages, IdentityAndVersionAnswersFillTheRecord)
{
    KTimingBoard board;
    EXPECT_EQ("Undefined", board.GetSystemInfo()->GetDeviceId());
    EXPECT_EQ("Undefined", board.GetSystemInfo()->GetHardwareSerialNumber());

    // The two data bytes form an unsigned number, low byte first: 39 30 is 0x3039 = 12345. In the
    // next answer ff ff must give 65535, not -1.
    EXPECT_EQ(0, Received(std::string("\x04\x01\x39\x30", 4))->ReactToEvent(&board));
    EXPECT_EQ(0, Received(std::string("\x06\x01\xff\xff", 4))->ReactToEvent(&board));
    // Version answers carry the major number first, then the minor: 01 04 reads as 1.4.
    EXPECT_EQ(0, Received(std::string("\x09\x01\x01\x04", 4))->ReactToEvent(&board));
    EXPECT_EQ(0, Received(std::string("\x01\x02\x01\x08", 4))->ReactToEvent(&board));
    EXPECT_EQ("12345", board.GetSystemInfo()->GetDeviceId());
    EXPECT_EQ("65535", board.GetSystemInfo()->GetHardwareSerialNumber());
    EXPECT_EQ("1.4", board.GetSystemInfo()->GetCoreCodeVersion());
    EXPECT_EQ("1.8", board.GetSystemInfo()->GetExtensionCodeVersion());
    EXPECT_EQ("Core code v1.4 extension code v1.8", board.GetSystemInfo()->GetSoftwareVersion());
    EXPECT_FLOAT_EQ(1.8f, board.GetExtensionVersionNumber());

    EXPECT_EQ(0, Received(std::string("\x01\x02\x02\x0c", 4))->ReactToEvent(&board));
    EXPECT_EQ("2.12", board.GetSystemInfo()->GetExtensionCodeVersion());
    // The number is the major plus tenths of the minor, 2 + 12/10 = 3.2, while the text keeps both
    // parts as 2.12.
    EXPECT_FLOAT_EQ(3.2f, board.GetExtensionVersionNumber());
    // An index of -1 means that no error was recorded.
    EXPECT_EQ(-1, KErrorHandler::GetInstance()->GetLastIndex());
}

TEST_F(TimingBoardMessages, ErrorNumbersOfTheBoardBecomeRootErrors)
{
    const std::pair<uint8_t, int> cases[] = {
        {3, 32608}, {4, 32600}, {5, 32601}, {6, 32604}, {7, 32602},
        {8, 32603}, {9, 32605}, {10, 32606}, {11, 32607},
    };
    KTimingBoard board;
    for (const auto& [word, code] : cases) {
        // The error number is the low opcode byte with a high byte of 0, and no data follows.
        EXPECT_EQ(code, Received(std::string {static_cast<char>(word), 0})->ReactToEvent(&board)) << int(word);
        EXPECT_EQ(std::vector<int>({code}), ErrorCodes());
    }
    KErrorHandler::DestroyAll();
    // These are the neighbours of the table's range 3 to 11 and some larger opcodes; they are
    // accepted without an error and leave the record alone.
    for (const uint16_t word : {0, 1, 2, 12, 1036, 1037, 0xFFFF}) {
        const std::string body {static_cast<char>(word & 0xFF), static_cast<char>(word >> 8)};
        EXPECT_EQ(0, Received(body)->ReactToEvent(&board)) << word;
    }
    EXPECT_EQ(-1, KErrorHandler::GetInstance()->GetLastIndex());
    EXPECT_EQ("Undefined", board.GetSystemInfo()->GetDeviceId());
}

TEST_F(TimingBoardMessages, AnAnswerShorterThanItsFieldsIsRefused)
{
    KTimingBoard board;
    // In turn: no opcode, half an opcode, one of two data bytes, and two opcodes (513 and 539)
    // without their data.
    for (const std::string& body : {std::string(), std::string("\x04", 1), std::string("\x04\x01\x39", 3),
                                   std::string("\x01\x02", 2), std::string("\x1b\x02", 2)}) {
        KErrorHandler::DestroyAll();
        EXPECT_EQ(15066, Received(body)->ReactToEvent(&board)) << body.size();
        EXPECT_EQ(std::vector<int>({15066}), ErrorCodes());
    }
    // A refused answer changes nothing, not even from the one data byte that did arrive.
    EXPECT_EQ("Undefined", board.GetSystemInfo()->GetDeviceId());
    EXPECT_EQ("Undefined", board.GetSystemInfo()->GetExtensionCodeVersion());
}

TEST_F(TimingBoardMessages, ABoardWithoutConnectionRefusesToSend)
{
    KTimingBoard board;
    Command command(259, 0, 0, 0, 0);
    EXPECT_EQ(12302, board.GenerateEvent(&command));
    // The cause is recorded first and the caller's error after it; the return value is the last
    // one.
    EXPECT_EQ(std::vector<int>({32610, 12302}), ErrorCodes());
    // The refusal comes before the command is given a message number.
    EXPECT_EQ(0, command.GetMessageNumber());
}

TEST_F(TimingBoardMessages, ACommandWithoutDataIsNotForTheBoard)
{
    KTimingBoard board;
    KMessageController2TimingBoard_Command command(259);
    EXPECT_EQ(12302, board.GenerateEvent(&command));
    // The board has no connection here either, yet 32610 is absent: the command's type is refused
    // first.
    EXPECT_EQ(std::vector<int>({15017, 12302}), ErrorCodes());
    KErrorHandler::DestroyAll();
    EXPECT_EQ(12301, board.ReactToEvent(&command));
    EXPECT_EQ(std::vector<int>({15008, 12301}), ErrorCodes());
}

}
