#include "term/pages.h"

#include <algorithm>

namespace term {

Pages::Page* Pages::find(const std::string& name) {
  for (auto& p : pages_) {
    if (p.name == name) return &p;
  }
  return nullptr;
}

const Pages::Page* Pages::find(const std::string& name) const {
  for (const auto& p : pages_) {
    if (p.name == name) return &p;
  }
  return nullptr;
}

void Pages::addPage(const std::string& name, std::shared_ptr<Primitive> page, bool resize,
                    bool visible) {
  removePage(name);
  pages_.push_back({name, std::move(page), resize, visible});
}

void Pages::removePage(const std::string& name) {
  std::erase_if(pages_, [&](const Page& p) { return p.name == name; });
}

void Pages::hidePage(const std::string& name) {
  if (Page* p = find(name)) p->visible = false;
}

void Pages::sendToFront(const std::string& name) {
  auto it =
      std::find_if(pages_.begin(), pages_.end(), [&](const Page& p) { return p.name == name; });
  if (it == pages_.end()) return;
  Page moved = std::move(*it);
  pages_.erase(it);
  pages_.push_back(std::move(moved));
}

bool Pages::isVisible(const std::string& name) const {
  const Page* p = find(name);
  return p && p->visible;
}

std::shared_ptr<Primitive> Pages::page(const std::string& name) const {
  const Page* p = find(name);
  return p ? p->primitive : nullptr;
}

std::vector<std::string> Pages::pageNames() const {
  std::vector<std::string> names;
  for (const auto& p : pages_) names.push_back(p.name);
  return names;
}

void Pages::draw(Screen& screen) {
  for (auto& p : pages_) {
    if (!p.visible) continue;
    if (p.resize) p.primitive->setRect(rect_);
    p.primitive->draw(screen);
  }
}

bool Pages::handleKey(const KeyEvent& k) {
  for (auto it = pages_.rbegin(); it != pages_.rend(); ++it) {
    // Keep the page alive while its handler runs: it may remove itself.
    if (it->visible) {
      std::shared_ptr<Primitive> front = it->primitive;
      return front->handleKey(k);
    }
  }
  return false;
}

}  // namespace term
