// RELP frames out and answers in; see relp_client.h.
#include "forward/relp_client.h"

namespace quorrel_view {
namespace {

constexpr std::size_t max_txnr_digits = 9, max_datalen_digits = 9, max_command = 32;

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Reads digits at text[at]; incomplete when the text ends inside them.
relp_reader::status read_number(std::string_view text, std::size_t& at, std::size_t max_digits,
                                std::uint64_t& value) {
  std::size_t start = at;
  value = 0;
  while (at < text.size() && is_digit(text[at])) {
    if (at - start == max_digits) return relp_reader::status::malformed;
    value = value * 10 + static_cast<std::uint64_t>(text[at] - '0');
    ++at;
  }
  if (at == text.size()) return relp_reader::status::incomplete;
  return at == start ? relp_reader::status::malformed : relp_reader::status::frame;
}

// The status code at the start of an answer's data: "200 OK", "500 error".
int answer_code(std::string_view data) {
  if (data.size() < 3 || !is_digit(data[0]) || !is_digit(data[1]) || !is_digit(data[2])) return -1;
  if (data.size() > 3 && data[3] != ' ' && data[3] != '\n') return -1;
  return (data[0] - '0') * 100 + (data[1] - '0') * 10 + (data[2] - '0');
}

// The value of one "name=value" line of an open answer; false when absent.
bool offer(std::string_view data, std::string_view name, std::string_view& value) {
  std::size_t at = data.find('\n');
  while (at != std::string_view::npos) {
    std::size_t start = at + 1, end = data.find('\n', start);
    std::string_view line = data.substr(start, end == std::string_view::npos ? end : end - start);
    if (line.size() > name.size() && line.substr(0, name.size()) == name &&
        line[name.size()] == '=') {
      value = line.substr(name.size() + 1);
      return true;
    }
    at = end;
  }
  return false;
}

bool lists_command(std::string_view commands, std::string_view command) {
  std::size_t start = 0;
  for (;;) {
    std::size_t comma = commands.find(',', start);
    if (commands.substr(start, comma == std::string_view::npos ? comma : comma - start) == command)
      return true;
    if (comma == std::string_view::npos) return false;
    start = comma + 1;
  }
}

}  // namespace

relp_reader::status relp_reader::next(relp_frame& frame) {
  std::string_view text = buffer_;
  std::size_t at = 0;
  std::uint64_t txnr = 0, length = 0;
  status read = read_number(text, at, max_txnr_digits, txnr);
  if (read != status::frame) return read;
  if (text[at++] != ' ') return status::malformed;
  std::size_t command_start = at;
  while (at < text.size() && is_alpha(text[at])) {
    if (at - command_start == max_command) return status::malformed;
    ++at;
  }
  if (at == text.size()) return status::incomplete;
  if (at == command_start || text[at] != ' ') return status::malformed;
  std::string_view command = text.substr(command_start, at - command_start);
  ++at;
  read = read_number(text, at, max_datalen_digits, length);
  if (read != status::frame) return read;
  if (length > max_relp_answer) return status::malformed;
  const std::size_t size = static_cast<std::size_t>(length);
  std::size_t data_start = at;
  if (size == 0) {
    // "0" is followed by the trailer; some send a blank before it.
    if (text[at] == ' ') ++at;
    data_start = at;
  } else if (text[at++] != ' ') {
    return status::malformed;
  } else {
    data_start = at;
  }
  if (text.size() < data_start + size + 1) return status::incomplete;
  if (text[data_start + size] != '\n') return status::malformed;
  frame.txnr = static_cast<std::uint32_t>(txnr);
  frame.command.assign(command);
  frame.data.assign(text.substr(data_start, size));
  buffer_.erase(0, data_start + size + 1);
  return status::frame;
}

std::uint32_t relp_client::next_txnr() {
  txnr_ = txnr_ >= max_relp_txnr ? 1 : txnr_ + 1;
  return txnr_;
}

void relp_client::append_frame(std::string& out, std::string_view command, std::string_view data) {
  out += std::to_string(next_txnr());
  out += ' ';
  out.append(command);
  out += ' ';
  out += std::to_string(data.size());
  if (!data.empty()) {
    out += ' ';
    out.append(data);
  }
  out += '\n';
}

void relp_client::open(std::string& out) {
  // Every session numbers its transactions from 1.
  txnr_ = 0;
  reader_ = relp_reader();
  in_flight_.clear();
  append_frame(out, "open", "relp_version=0\nrelp_software=quorrel-view\ncommands=syslog");
  open_txnr_ = txnr_;
  close_txnr_ = 0;
  state_ = state::opening;
}

void relp_client::send(std::string& out, std::string message, bool notice) {
  append_frame(out, "syslog", message);
  in_flight_.push_back({txnr_, std::move(message), notice});
}

void relp_client::close(std::string& out) {
  append_frame(out, "close", "");
  close_txnr_ = txnr_;
  state_ = state::closing;
}

relp_client::answers relp_client::receive(const char* bytes, std::size_t size) {
  answers result;
  reader_.append(bytes, size);
  relp_frame frame;
  while (!result.broken) {
    relp_reader::status read = reader_.next(frame);
    if (read == relp_reader::status::incomplete) break;
    if (read == relp_reader::status::malformed) {
      result.broken = true;
      result.reason = "the collector sent bytes that are not a RELP frame";
      break;
    }
    answer(frame, result);
  }
  if (result.broken) state_ = state::closed;
  return result;
}

void relp_client::answer(const relp_frame& frame, answers& result) {
  if (frame.command == "serverclose") {
    result.broken = true;
    result.reason = "the collector closed the session";
    return;
  }
  if (frame.command != "rsp") {
    result.broken = true;
    result.reason = "the collector sent the command '" + frame.command + "'";
    return;
  }
  int code = answer_code(frame.data);
  if (state_ == state::opening && frame.txnr == open_txnr_) {
    std::string_view commands;
    if (code != 200) {
      result.broken = true;
      result.reason = "the collector refused the session: " + frame.data.substr(0, 80);
    } else if (offer(frame.data, "commands", commands) && !lists_command(commands, "syslog")) {
      result.broken = true;
      result.reason = "the collector does not take syslog messages";
    } else {
      state_ = state::open;
      result.opened = true;
    }
    return;
  }
  if (state_ == state::closing && frame.txnr == close_txnr_) {
    state_ = state::closed;
    result.closed = true;
    return;
  }
  // Answers come in order as a rule; any order is taken.
  for (auto at = in_flight_.begin(); at != in_flight_.end(); ++at) {
    if (at->txnr != frame.txnr) continue;
    if (!at->notice) ++(code == 200 ? result.taken : result.refused);
    in_flight_.erase(at);
    return;
  }
  result.broken = true;
  result.reason = "the collector answered a transaction that is not open";
}

std::vector<std::string> relp_client::take_unanswered() {
  std::vector<std::string> messages;
  messages.reserve(in_flight_.size());
  for (sent_message& sent : in_flight_) {
    if (!sent.notice) messages.push_back(std::move(sent.message));
  }
  in_flight_.clear();
  state_ = state::closed;
  return messages;
}

}  // namespace quorrel_view
