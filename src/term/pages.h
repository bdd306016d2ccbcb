// A stack of named pages. Visible pages are drawn in order, so later ones
// lie on top; the last visible page receives the keys.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "term/primitive.h"

namespace term {

class Pages : public Primitive {
 public:
  // Replaces a page of the same name. `resize`: the page fills the stack's area.
  void addPage(const std::string& name, std::shared_ptr<Primitive> page, bool resize, bool visible);
  void removePage(const std::string& name);
  void hidePage(const std::string& name);
  void sendToFront(const std::string& name);

  bool isVisible(const std::string& name) const;
  std::shared_ptr<Primitive> page(const std::string& name) const;
  std::vector<std::string> pageNames() const;

  void draw(Screen& screen) override;
  bool handleKey(const KeyEvent& k) override;

 private:
  struct Page {
    std::string name;
    std::shared_ptr<Primitive> primitive;
    bool resize;
    bool visible;
  };
  Page* find(const std::string& name);
  const Page* find(const std::string& name) const;
  std::vector<Page> pages_;
};

}  // namespace term
