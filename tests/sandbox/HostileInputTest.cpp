#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/sandbox/SandboxFixture.h"

namespace tarnwell::sandbox::test {
namespace {

using testing::HasSubstr;
using testing::StartsWith;

constexpr std::size_t kBodyLimit = 100000;
constexpr const char* kLogin = "Authorization: Basic YWxpY2VAZXhhbXBsZS5jb206c2VjcmV0\r\n";

/// 200 kB of blanks, packed by gzip to a few hundred bytes, made by zlib's own rules: a stored
/// block would not be small, so this is one fixed-Huffman block of repeated matches.
std::string gzipOfBlanks();

class HostileInput : public SandboxTest {
 protected:
  HostileInput() : SandboxTest(small()) {}

  static SandboxOptions small() {
    SandboxOptions options = standardOptions();
    options.bodyLimit = kBodyLimit;
    return options;
  }

  [[nodiscard]] std::string exchange(const std::string& bytes) const {
    return exchangeBytes(server.port(), bytes);
  }
  static std::string post(const std::string& fields, const std::string& body) {
    return std::string(
               "POST /EWS/Exchange.asmx HTTP/1.1\r\nHost: a\r\nContent-Type: text/xml\r\n") +
           kLogin + fields + "\r\n" + body;
  }
  static std::string length(std::size_t size) {
    return "Content-Length: " + std::to_string(size) + "\r\n";
  }
  void TearDown() override {
    EXPECT_EQ(send(envelope(resolveNamesFor("alice"))).status, 200) << "it serves the next one";
  }
};

TEST_F(HostileInput, BytesThatAreNoRequestAreABadRequest) {
  for (const char* bytes : {"hello\r\n\r\n", "GET\r\n\r\n", "GET / SPDY/9\r\n\r\n", "\r\n\r\n",
                            "\x16\x03\x01\x02\x00\x01\x00\x01\xfc\r\n\r\n"}) {
    EXPECT_THAT(exchange(bytes), StartsWith("HTTP/1.1 400")) << bytes;
  }
  EXPECT_EQ(exchange(""), "");
}

TEST_F(HostileInput, AHeadThatBreaksOffEndsTheConnection) {
  for (const char* bytes :
       {"GET", "GET / HTTP/1.1", "GET / HTTP/1.1\r\nHost", "POST / HTTP/1.1\r\nA: b\r\n"}) {
    static_cast<void>(exchange(bytes));
  }
}

TEST_F(HostileInput, ABodyThatBreaksOffIsNotServed) {
  EXPECT_THAT(exchange(post(length(5000), "<s:Envelope")), Not(HasSubstr(" 200 ")));
  EXPECT_THAT(exchange(post("Transfer-Encoding: chunked\r\n", "5\r\nab")), Not(HasSubstr(" 200 ")));
  EXPECT_THAT(exchange(post("Transfer-Encoding: chunked\r\n", "zz\r\nab\r\n0\r\n\r\n")),
              Not(HasSubstr(" 200 ")));
}

TEST_F(HostileInput, ChunkedBodiesAreServed) {
  const std::string body = envelope(resolveNamesFor("alice"));
  std::string chunks;
  for (const char c : body) chunks += std::string("1\r\n") + c + "\r\n";
  EXPECT_THAT(exchange(post("Transfer-Encoding: chunked\r\n", chunks + "0\r\n\r\n")),
              StartsWith("HTTP/1.1 200"));
}

TEST_F(HostileInput, AClientThatAsksBeforeItSendsIsToldToGoOn) {
  const std::string body = envelope(resolveNamesFor("alice"));
  const std::string answer = exchange(post("Expect: 100-continue\r\n" + length(body.size()), body));
  EXPECT_THAT(answer, StartsWith("HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\n"));
}

TEST_F(HostileInput, ABodyWithoutALengthIsRefused) {
  EXPECT_THAT(exchange(post("", "<a/>")), StartsWith("HTTP/1.1 411"));
}

TEST_F(HostileInput, BodiesUpToTheLimitAreServedAndLargerOnesAreNot) {
  std::string body = envelope(resolveNamesFor("alice"));
  body.append(kBodyLimit - body.size(), ' ');
  EXPECT_EQ(send(body).status, 200);
  HttpClient fresh;
  const HttpReply reply = fresh.post(server.url(), body + " ");
  EXPECT_TRUE(reply.status == 413 || reply.status == 0) << reply.status;
  std::string chunks;
  for (int i = 0; i < 200; ++i) chunks += "400\r\n" + std::string(1024, ' ') + "\r\n";
  EXPECT_THAT(exchange(post("Transfer-Encoding: chunked\r\n", chunks + "0\r\n\r\n")),
              Not(HasSubstr(" 200 ")));
}

TEST_F(HostileInput, LengthsThatAreNoneAreNotBelieved) {
  for (const char* value : {"18446744073709551615", "99999999999999999999999", "-1"}) {
    EXPECT_THAT(exchange(post("Content-Length: " + std::string(value) + "\r\n", "<a/>")),
                Not(HasSubstr(" 200 ")))
        << value;
  }
}

TEST_F(HostileInput, APackedBodyIsUnpackedOnlyUpToTheLimit) {
  const std::string packed = gzipOfBlanks();
  ASSERT_LT(packed.size(), 2000U);
  const std::string answer =
      exchange(post("Content-Encoding: gzip\r\n" + length(packed.size()), packed));
  EXPECT_THAT(answer, StartsWith("HTTP/1.1 413"));
}

TEST_F(HostileInput, HeadsWithoutEndAreCutOff) {
  std::string fields;
  for (int i = 0; i < 5000; ++i)
    fields += "X-" + std::to_string(i) + ": " + std::string(100, 'x') + "\r\n";
  EXPECT_THAT(exchange(post(fields + length(4), "<a/>")), Not(HasSubstr(" 200 ")));
  EXPECT_THAT(exchange(post("X: " + std::string(500000, 'x') + "\r\n", "")),
              Not(HasSubstr(" 200 ")));
}

TEST_F(HostileInput, LongPathsAndOddMethodsAreRefused) {
  EXPECT_THAT(exchange("GET /" + std::string(5000, 'a') + " HTTP/1.1\r\n\r\n"),
              StartsWith("HTTP/1.1 414"));
  EXPECT_THAT(exchange("GET /" + std::string(50000, 'a') + " HTTP/1.1\r\n\r\n"),
              StartsWith("HTTP/1.1 414"));
  for (const char* method : {"PUT", "DELETE", "OPTIONS", "PATCH", "TRACE"}) {
    EXPECT_THAT(exchange(std::string(method) +
                         " /EWS/Exchange.asmx HTTP/1.1\r\nContent-Length: 4\r\n\r\nbody"),
                StartsWith("HTTP/1.1 405"))
        << method;
  }
}

TEST_F(HostileInput, DeepDocumentsEntityBombsAndBinaryAreBadRequests) {
  std::string deep;
  for (int i = 0; i < 30000; ++i) deep += "<a>";
  for (const std::string& body :
       {deep,
        std::string("<!DOCTYPE a [<!ENTITY x \"xxxxxxxx\"><!ENTITY y \"&x;&x;\">]><a>&y;</a>"),
        std::string(50000, '\0'), std::string(50000, '<'), std::string(50000, '&'),
        std::string("\xff\xfe<")}) {
    EXPECT_TRUE(isFault(send(body), 400, "ErrorSchemaValidation"));
  }
}

TEST_F(HostileInput, AClientThatLeavesBeforeTheAnswerHarmsNobody) {
  const std::string body = envelope("<m:GetServerTimeZones ReturnFullTimeZoneData='true'/>");
  for (int i = 0; i < 20; ++i) {
    const OpenConnection gone(server.port(), post(length(body.size()), body));
  }
}

TEST_F(HostileInput, RequestsSentTogetherAreAnsweredInOrder) {
  const std::string first = envelope(resolveNamesFor("alice"));
  const std::string second = envelope(resolveNamesFor("bob"));
  const std::string answers =
      exchange(post(length(first.size()), first) + post(length(second.size()), second));
  const std::size_t alice = answers.find("alice@example.com");
  const std::size_t bob = answers.find("bob@example.com");
  ASSERT_NE(alice, std::string::npos);
  ASSERT_NE(bob, std::string::npos);
  EXPECT_LT(alice, bob);
}

std::string gzipOfBlanks() {
  // Deflate with the fixed code, bit by bit: a blank, then matches of 258 at distance 1.
  constexpr int kMatches = 800;
  std::string bytes("\x1f\x8b\x08\0\0\0\0\0\0\x03", 10);
  unsigned accumulator = 0;
  int filled = 0;
  const auto bit = [&](unsigned value) {
    accumulator |= value << static_cast<unsigned>(filled);
    if (++filled == 8) {
      bytes += static_cast<char>(accumulator);
      accumulator = 0;
      filled = 0;
    }
  };
  const auto code = [&](unsigned value, int size) {  // Huffman codes go highest bit first
    for (int i = size - 1; i >= 0; --i) bit((value >> static_cast<unsigned>(i)) & 1U);
  };
  bit(1);
  bit(1);
  bit(0);
  code(0x30 + ' ', 8);
  for (int i = 0; i < kMatches; ++i) {
    code(0xC0 + 285 - 280, 8);
    code(0, 5);
  }
  code(0, 7);
  while (filled != 0) bit(0);
  return bytes + std::string(8, '\0');  // the check sum is never reached
}

}  // namespace
}  // namespace tarnwell::sandbox::test
