/*
 * Implements `tokens`, which prints every token and event in the vocabulary tables. Each entry is
 * a fixed-width head of number and name, then its description, wrapped by entry to 78 columns.
 */
#include <cstdio>
#include <ostream>

#include "commands/command.h"
#include "scene/vocabulary.h"
#include "support/errors.h"

namespace gauge_host {

namespace {

std::string help() {
    return "Lists the tokens and events the host knows by name: each token with what the\n"
           "delivered gauges show of it, each event with the control that raises it and\n"
           "what it asks of the aircraft. show's token panel names its rows so, and the\n"
           "gauges' INSTALL.txt gives these very lines.\n";
}

// head, then text broken at spaces to fit 78 columns, lines after the
// first indented to where text starts.
std::string entry(const std::string& head, const std::string& text) {
    constexpr std::size_t width = 78;
    std::string out = head, word;
    std::size_t column = head.size();
    bool first = true;
    // The loop runs one step past the end, so the last word is flushed like the others; runs of
    // spaces give empty words, which are skipped.
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i < text.size() && text[i] != ' ') {
            word += text[i];
            continue;
        }
        if (word.empty()) continue;
        // The first word of a line is always placed, even when it alone passes 78. With a
        // 26-column head, column 70 and a nine-letter word, 70 + 1 + 9 = 80, so the word starts a
        // new line indented 26, and the column becomes 35.
        if (!first && column + 1 + word.size() > width) {
            out += "\n" + std::string(head.size(), ' ');
            column = head.size();
            first = true;
        }
        // No space after the head itself: the head's own padding separates it from the text.
        out += (first ? "" : " ") + word;
        column += (first ? 0 : 1) + word.size();
        first = false;
        word.clear();
    }
    return out + "\n";
}

int run(const command_options& o, std::ostream& out, std::ostream&) {
    if (!o.positional.empty()) throw usage_error("expected nothing after tokens");
    char head[64];
    out << "tokens:\n";
    for (const token_word& t : token_words()) {
        // Two spaces, the number padded to 3, two spaces and the name padded to 19 make a
        // 26-column head; a longer name pushes the text right.
        std::snprintf(head, sizeof head, "  %-3u  %-19s", unsigned(t.token), t.name);
        out << entry(head, t.shows);
    }
    out << "events:\n";
    for (const event_word& e : event_words()) {
        // The event head is 33 columns: number padded to 5, control name to 24.
        std::snprintf(head, sizeof head, "  %-5u  %-24s", unsigned(e.event), e.control);
        out << entry(head, e.asks);
    }
    return 0;
}

}  // namespace

const command tokens_command = {
    "tokens", "tokens", "list the tokens and events the host knows by name", help, {}, run,
};

}  // namespace gauge_host
