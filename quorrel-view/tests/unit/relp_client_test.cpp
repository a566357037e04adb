// The RELP client without sockets: the frames it writes, the answers it
// reads however they are split, what it makes of a collector that says
// something else, and the messages it hands back when a connection breaks.
#include "forward/relp_client.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorrel_view {
namespace {

const std::string open_answer =
    "1 rsp 66 200 OK\nrelp_version=0\nrelp_software=librelp,1.11.0\ncommands=syslog\n";

// A session opened, with messages "a", "b", "c" in flight (txnr 2, 3, 4).
relp_client opened_with_three(std::string& out) {
  relp_client client;
  client.open(out);
  EXPECT_TRUE(client.receive(open_answer.data(), open_answer.size()).opened);
  for (const char* m : {"a", "b", "c"}) client.send(out, m);
  return client;
}

TEST(relp_client, writes_frames_and_reads_answers_split_anywhere) {
  std::string out;
  relp_client client = opened_with_three(out);
  EXPECT_EQ(out,
            "1 open 57 relp_version=0\nrelp_software=quorrel-view\ncommands=syslog\n"
            "2 syslog 1 a\n3 syslog 1 b\n4 syslog 1 c\n");
  EXPECT_EQ(client.current(), relp_client::state::open);
  // Answers out of order, one byte at a time, one of them a refusal.
  const std::string answers = "3 rsp 6 200 OK\n2 rsp 6 200 OK\n4 rsp 9 500 error\n";
  relp_client::answers total;
  for (char c : answers) {
    relp_client::answers one = client.receive(&c, 1);
    ASSERT_FALSE(one.broken) << one.reason;
    total.taken += one.taken;
    total.refused += one.refused;
  }
  EXPECT_EQ(total.taken, 2u);
  EXPECT_EQ(total.refused, 1u);
  EXPECT_EQ(client.in_flight(), 0u);
  out.clear();
  client.close(out);
  EXPECT_EQ(out, "5 close 0\n");
  const std::string closed = "5 rsp 0\n";
  EXPECT_TRUE(client.receive(closed.data(), closed.size()).closed);
  EXPECT_EQ(client.current(), relp_client::state::closed);
}

TEST(relp_client, a_collector_that_says_something_else_breaks_the_session) {
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"serverclose", "0 serverclose 0\n"},
      {"an unknown transaction", "9 rsp 6 200 OK\n"},
      {"a command of its own", "2 syslog 1 x\n"},
      {"no blank after the number", "2rsp 6 200 OK\n"},
      {"a length that is not the data's", "2 rsp 3 200 OK\n"},
      {"a number of ten digits", "1234567890 rsp 6 200 OK\n"},
      {"a frame longer than an answer may be", "2 rsp 999999 200 OK"},
      {"a command longer than 32 letters", "2 " + std::string(33, 'r') + " 0\n"},
      {"binary noise", std::string("\x00\xff\x10\n", 4)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string out;
    relp_client client = opened_with_three(out);
    relp_client::answers got = client.receive(c.bytes.data(), c.bytes.size());
    EXPECT_TRUE(got.broken);
    EXPECT_FALSE(got.reason.empty());
    EXPECT_EQ(client.current(), relp_client::state::closed);
    EXPECT_EQ(client.take_unanswered(), (std::vector<std::string>{"a", "b", "c"}));
  }
}

TEST(relp_client, an_open_is_refused_or_offers_no_syslog) {
  const struct {
    std::string answer;
    bool opened;
  } cases[] = {
      {"1 rsp 6 200 OK\n", true},  // no offers at all
      {"1 rsp 39 200 OK\nrelp_version=0\ncommands=x,syslog\n", true},
      {"1 rsp 36 200 OK\nrelp_version=0\ncommands=other\n", false},
      {"1 rsp 20 500 not this version\n", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    std::string out;
    relp_client client;
    client.open(out);
    relp_client::answers got = client.receive(c.answer.data(), c.answer.size());
    EXPECT_EQ(got.opened, c.opened);
    EXPECT_EQ(got.broken, !c.opened);
  }
}

TEST(relp_client, a_new_session_starts_at_one) {
  std::string out;
  relp_client client = opened_with_three(out);
  client.send(out, "notice", /*notice=*/true);  // txnr 5
  const std::string partial = "2 rsp 6 200 OK\n3 rsp 6 2";  // the rest never comes
  EXPECT_EQ(client.receive(partial.data(), partial.size()).taken, 1u);
  std::vector<std::string> again = client.take_unanswered();
  EXPECT_EQ(again, (std::vector<std::string>{"b", "c"}));  // the notice is not sent again
  out.clear();
  client.open(out);
  EXPECT_EQ(out.substr(0, 7), "1 open ");
  // What the last connection left half-read is not read on this one.
  EXPECT_TRUE(client.receive(open_answer.data(), open_answer.size()).opened);
  for (int i = 0; i < 3; ++i) client.send(out, "m");
  EXPECT_EQ(client.in_flight(), 3u);
  client.send(out, "notice", /*notice=*/true);
  const std::string answers = "2 rsp 6 200 OK\n3 rsp 6 200 OK\n4 rsp 6 200 OK\n5 rsp 6 200 OK\n";
  EXPECT_EQ(client.receive(answers.data(), answers.size()).taken, 3u);  // and no notice
  EXPECT_EQ(client.in_flight(), 0u);
}

}  // namespace
}  // namespace quorrel_view
