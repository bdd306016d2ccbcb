#include "ui/layout.h"

#include "term/grid.h"
#include "ui/app.h"
#include "ui/info_pane.h"
#include "ui/process_pane.h"

namespace vmx {

const char* const kHeaderText =
    "[red]"
    "         _                 _  \n"
    "__ _____| |_ __  ___ _ _ (_)__\n"
    "\\ V / -_) | '  \\/ _ \\ '_|| |\\/\n"
    " \\_/\\___|_|_|_|_\\___/_|  |_|/\\\n";

const char* const kTitleText = "";

std::shared_ptr<term::TextView> newPrimitiveW(const std::string& text) {
  return std::make_shared<term::TextView>(text);
}

void constructBaseUI(term::Application& app) {
  info_box = std::make_shared<term::Box>();
  info_box->setDrawFunc(drawInfoPane);
  main_box = std::make_shared<term::Box>();
  main_box->setDrawFunc(drawProcessPane);

  auto grid = std::make_shared<term::Grid>();
  grid->setRows({4, 0, 1});
  grid->setColumns({-5, -2});
  grid->setBorders(true);
  grid->addItem(newPrimitiveW(kHeaderText), 0, 0, 1, 2, 0, 0, false);
  auto title = newPrimitiveW(kTitleText);
  title->setTextColor(term::colors::red);
  grid->addItem(title, 2, 0, 1, 2, 1, 0, false);
  grid->addItem(main_box, 1, 0, 1, 1, 0, 0, true);
  grid->addItem(info_box, 1, 1, 1, 1, 0, 0, false);

  ui_modal = std::make_shared<term::Modal>();
  ui_pages = std::make_shared<term::Pages>();
  ui_pages->addPage("main", grid, true, true);
  ui_pages->addPage("modal", ui_modal, true, false);
  app.setRoot(ui_pages);
}

}  // namespace vmx
