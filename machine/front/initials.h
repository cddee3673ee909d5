// Initials as an arcade cabinet takes them: Up and Down change the letter under the
// cursor (A to Z and space), Left and Right move the cursor. The game's field overtypes
// at its cursor and wraps after its third letter, so every change is said in keys alone:
// the three letters typed again from the cursor, the changed one first, which leaves the
// field's cursor where it was.
#pragma once
#include <array>
#include <cstddef>
#include <string>

namespace machine::front {

class Initials {
  public:
    static constexpr int length = 3;

    void begin() {
        letters_ = {' ', ' ', ' '};
        cursor_ = 0;
    }
    // A key the field took from elsewhere (the keyboard): the field's cursor moved on.
    void typed(char c) {
        letters_[size_t(cursor_)] = c;
        cursor_ = (cursor_ + 1) % length;
    }
    // The keys that change the letter under the cursor to the next (or the one before).
    std::string change(bool next) {
        char& c = letters_[size_t(cursor_)];
        int i = c == ' ' ? 26 : (c >= 'A' && c <= 'Z') ? c - 'A' : 26;
        i = (i + (next ? 1 : 26)) % 27;
        c = i == 26 ? ' ' : char('A' + i);
        std::string keys;
        for (int k = 0; k < length; ++k)
            keys += letters_[size_t((cursor_ + k) % length)];
        return keys;
    }
    // The keys that move the field's cursor one letter right (or left): the letters passed
    // over, typed again as they are.
    std::string move(bool right) {
        int steps = right ? 1 : length - 1;
        std::string keys;
        for (int k = 0; k < steps; ++k)
            keys += letters_[size_t((cursor_ + k) % length)];
        cursor_ = (cursor_ + steps) % length;
        return keys;
    }
    int cursor() const { return cursor_; }

  private:
    std::array<char, length> letters_ = {' ', ' ', ' '};
    int cursor_ = 0;
};

} // namespace machine::front
