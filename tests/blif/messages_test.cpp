// The reader's message table: every message takes the arguments its callers
// give, in order, and leaves no placeholder behind.
#include <gtest/gtest.h>

#include "blif_directives.h"
#include "blif_messages.h"

namespace {

TEST(BlifMessages, ArgumentsTakeTheirPlacesInOrder) {
  EXPECT_EQ(blif_message_text(blif_message::cover_name_unknown, {"y", "q[0]"}),
            "the cover of \"y\" uses \"q[0]\", which is not a signal of the model");
  // The five arguments land in the text in the order given, the fourth being the line number,
  // passed as the string "3".
  EXPECT_EQ(blif_message_text(blif_message::latches_clocked_differently,
                              {"t", "is clocked by \"fe clk\"", "s", "3", "is clocked by \"re clk\""}),
            "latch \"t\" is clocked by \"fe clk\" but latch \"s\" (line 3) is clocked by"
            " \"re clk\"; the latches of a machine share one clock: all name the same type"
            " and clock, or none names any");
  // An argument that looks like a placeholder is taken as it stands.
  EXPECT_EQ(blif_message_text(blif_message::latch_output_without_state, {"%2"}),
            "latch output \"%2\" has no state variable");
}

TEST(BlifMessages, EveryMessageHasItsTextAndNoPlaceholderLeft) {
  const std::string_view five[] = {"a", "b", "c", "d", "e"};
  // Ids are cast from 0 up to this enumerator, so it has to stay the last one: a message added
  // after it would not be checked here.
  for (int id = 0; id <= static_cast<int>(blif_message::cover_mixes_on_and_off_set); ++id) {
    // Each message gets five arguments, however few its text uses, so surplus ones must be
    // accepted.
    const std::string text = blif_message_text(static_cast<blif_message>(id),
                                               {five[0], five[1], five[2], five[3], five[4]});
    EXPECT_GT(text.size(), 10u) << "message " << id;
    // The arguments are single letters, so a '%' found here comes from the message's own text;
    // even a literal percent sign would fail.
    EXPECT_EQ(text.find('%'), std::string::npos) << text;
  }
}

TEST(BlifMessages, EveryRefusedDirectiveSaysWhatToDo) {
  int refused = 0;
  for (const blif_directive* d = blif_directives_begin(); d != blif_directives_end(); ++d) {
    if (d->kind != blif_directive_kind::refused && d->text != ".model") continue;
    ++refused;
    const blif_refusal r = blif_refusal_of(d->text);
    EXPECT_NE(r.what, "cannot be merged") << d->text;
    EXPECT_FALSE(r.instead.empty()) << d->text;
  }
  EXPECT_EQ(refused, 8);
  EXPECT_NE(blif_refusal_of(".subckt").instead.find("flatten"), std::string::npos);
  EXPECT_EQ(blif_refusal_of(".model").instead.rfind("give each machine a file of its own", 0), 0u);
}

// The scanner's quick look-up of the six directives it reads says what the
// table says, of every directive in it and of words that come near one.
TEST(BlifDirectives, QuickLookUpOfTheDirectivesReadAgreesWithTheTable) {
  auto table_token = [](std::string_view word) {
    const blif_directive* d = blif_directive_of(word);
    return d && d->kind == blif_directive_kind::read ? d->token : 0;
  };
  int read = 0;
  for (const blif_directive* d = blif_directives_begin(); d != blif_directives_end(); ++d) {
    EXPECT_EQ(blif_read_directive_token(d->text), table_token(d->text)) << d->text;
    read += blif_read_directive_token(d->text) != 0;
    std::string longer(d->text);
    longer += 'x';
    EXPECT_EQ(blif_read_directive_token(longer), 0) << longer;
    EXPECT_EQ(blif_read_directive_token(d->text.substr(0, d->text.size() - 1)),
              table_token(d->text.substr(0, d->text.size() - 1)));
  }
  EXPECT_EQ(read, 6);
  for (std::string_view word : {"", ".", ".en", "names", ".Names", ".nameS", "x.end", ".end\\"})
    EXPECT_EQ(blif_read_directive_token(word), 0) << word;
}

}  // namespace
