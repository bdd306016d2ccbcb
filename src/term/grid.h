// A grid of rows and columns with single-line borders around and between
// its items. Sizes: a value of 1 or more is fixed; 0 or less is a share of
// what is left, weighted by the value negated (0 counts as 1).
#pragma once

#include <memory>
#include <vector>

#include "term/primitive.h"

namespace term {

class Grid : public Primitive {
 public:
  void setRows(std::vector<int> rows) { rows_ = std::move(rows); }
  void setColumns(std::vector<int> columns) { columns_ = std::move(columns); }
  void setBorders(bool on) { borders_ = on; }

  // Minimum grid sizes below which the item is hidden (0: always shown).
  void addItem(std::shared_ptr<Primitive> item, int row, int column, int rowSpan, int colSpan,
               int minGridHeight, int minGridWidth, bool focus);

  void draw(Screen& screen) override;
  bool handleKey(const KeyEvent& k) override;

  // Sizes of the tracks for a total extent, borders taken off first.
  static std::vector<int> trackSizes(const std::vector<int>& spec, int total, bool borders);

 private:
  struct Item {
    std::shared_ptr<Primitive> primitive;
    int row, column, rowSpan, colSpan, minHeight, minWidth;
    bool focus;
  };
  std::vector<int> rows_;
  std::vector<int> columns_;
  bool borders_ = false;
  std::vector<Item> items_;
};

}  // namespace term
