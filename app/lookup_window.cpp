/*
 * Builds the program's single fixed-size lookup window and connects its buttons, keys and boxes to
 * the lookup workers. A handler reads the input box, sets or reads LookupMode and starts one
 * routine from LookupRoutines on a worker thread through start_worker. The worker writes back
 * through the LookupView operations, which on_window_thread runs on the window's own thread while
 * the worker waits. closed_ is set on close and in the destructor, so later calls from workers
 * return without touching the widgets. The event overrides keep the outer size fixed as the window
 * system reports its frame.
 */
#include "app/lookup_window.h"

#include <limits>

#include <QCloseEvent>
#include <QGroupBox>
#include <QGuiApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPalette>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTextCursor>
#include <QWindow>

#include "app/gbk.h"
#include "app/start_worker.h"
#include "app/ui_texts.h"
#include "lookups/globals.h"
#include "lookups/lookups.h"

namespace chaxun {

// ------------------------------------------------------------- routines

LookupRoutines LookupRoutines::standard() {
  using Standard = void (*)(LookupView&);
  // Each Standard{...} selects the overload of the lookup that takes only a view. Arguments are in
  // the aggregate's field order (area_code, mobile, own_address, ip, id_card, postal_get,
  // postal_place), and reordering them would swap routines.
  return LookupRoutines{Standard{lookup_area_code},  Standard{lookup_mobile},       Standard{lookup_own_address},
                        Standard{lookup_ip},         Standard{lookup_id_card},      Standard{lookup_postal_get},
                        Standard{lookup_postal_place}};
}

LookupRoutines LookupRoutines::at(Sites sites, PageSource& pages) {
  // Each routine holds its own copy of the sites; `pages` is shared.
  auto bind = [&sites, &pages](void (*routine)(LookupView&, const Sites&, PageSource&)) -> Routine {
    // Copies `sites` into each closure by value, while `pages` is captured by reference, so
    // concurrent workers share one PageSource.
    return [routine, sites, &pages](LookupView& view) { routine(view, sites, pages); };
  };
  return LookupRoutines{bind(lookup_area_code), bind(lookup_mobile),     bind(lookup_own_address),
                        bind(lookup_ip),        bind(lookup_id_card),    bind(lookup_postal_get),
                        bind(lookup_postal_place)};
}

// own_address has no QueryWorker here; select_ip_mode starts it directly.
const LookupRoutines::Routine& LookupRoutines::of(QueryWorker worker) const {
  // Static, so the returned reference stays valid; it holds an empty function, which start checks
  // before calling.
  static const Routine kNone;
  switch (worker) {
    case QueryWorker::AreaCode:
      return area_code;
    case QueryWorker::Mobile:
      return mobile;
    case QueryWorker::Ip:
      return ip;
    case QueryWorker::IdCard:
      return id_card;
    case QueryWorker::PostalGet:
      return postal_get;
    case QueryWorker::PostalPlace:
      return postal_place;
    case QueryWorker::None:
      break;
  }
  return kNone;
}

// ---------------------------------------------------------------- window

namespace {

// Pixel rectangles. The group box at 8 + 279 fits inside the 295-pixel client width that
// kAssumedFrame leaves.
struct ControlPlace {
  int left, top, width, height;
};
// Group box within the client area; the rest within the group box.
constexpr ControlPlace kGroupPlace{8, 7, 279, 182};
constexpr ControlPlace kPhonePlace{12, 23, 64, 25};
constexpr ControlPlace kIpPlace{76, 23, 64, 25};
constexpr ControlPlace kIdPlace{140, 23, 64, 25};
constexpr ControlPlace kPostalPlace{204, 23, 64, 25};
constexpr ControlPlace kInputPlace{13, 59, 177, 23};
constexpr ControlPlace kQueryPlace{200, 58, 65, 25};
constexpr ControlPlace kDisplayPlace{13, 93, 253, 79};

void place(QWidget* control, const ControlPlace& p) { control->setGeometry(p.left, p.top, p.width, p.height); }

QPushButton* make_button(QWidget* parent, const char* name, const char* caption, const ControlPlace& p) {
  auto* button = new QPushButton(gbk_to_qstring(caption), parent);
  button->setObjectName(gbk_to_qstring(name));
  // No default button: Enter never clicks one.
  button->setAutoDefault(false);
  button->setDefault(false);
  place(button, p);
  return button;
}

// Black text on white; the selection is hidden while the box has no focus.
void set_edit_colours(QWidget* box) {
  QPalette palette = box->palette();
  for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
    palette.setColor(group, QPalette::Base, Qt::white);
    palette.setColor(group, QPalette::Text, Qt::black);
  }
  // The inactive highlight matches the background, which makes a selection invisible while the box
  // has no focus.
  palette.setColor(QPalette::Inactive, QPalette::Highlight, Qt::white);
  palette.setColor(QPalette::Inactive, QPalette::HighlightedText, Qt::black);
  box->setPalette(palette);
}

// Display-box lines: CR LF (or a lone CR) is one line break.
QString to_display_lines(QString s) {
  // CR LF must be replaced before lone CRs, or each CR LF would become two breaks. "a\r\nb\rc"
  // becomes "a\nb\nc".
  s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  s.replace(QChar(u'\r'), QChar(u'\n'));
  return s;
}

// The five images of the window icon (drawn by scripts/make_icon).
QIcon window_icon() {
  QIcon icon;
  for (int size : {128, 48, 32, 24, 16}) {
    // Builds resource names such as ":/chaxun/chaxun_16.png", one per listed size.
    icon.addFile(QStringLiteral(":/chaxun/chaxun_%1.png").arg(size), QSize(size, size));
  }
  return icon;
}

// Bit values that add up, so Ctrl+Shift gives 3 and Ctrl+Alt gives 5.
constexpr int kCtrl = 1;
constexpr int kShift = 2;
constexpr int kAlt = 4;
// Qt's Return and Enter keys are both mapped to this code before input_key_down sees them.
constexpr int kEnterKeyCode = 13;

int modifier_sum(Qt::KeyboardModifiers m) {
  return (m & Qt::ControlModifier ? kCtrl : 0) + (m & Qt::ShiftModifier ? kShift : 0) +
         (m & Qt::AltModifier ? kAlt : 0);
}

}  // namespace

// No maximize button in the flags; together with the fixed size from fit_to_frame, the window
// cannot be resized.
LookupWindow::LookupWindow(LookupRoutines routines)
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                           Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      routines_(std::move(routines)) {
  setObjectName(QStringLiteral("LookupWindow"));
  setWindowTitle(gbk_to_qstring(ui::kCaption));
  setWindowIcon(window_icon());

  // Dialog background: the button-face colour of the palette.
  QPalette palette = this->palette();
  // Copies the palette's button colour into Window; autofill makes the widget actually paint it.
  palette.setColor(QPalette::Window, palette.color(QPalette::Button));
  setPalette(palette);
  setAutoFillBackground(true);

  group_ = new QGroupBox(gbk_to_qstring(ui::kGroupCaption), this);
  group_->setObjectName(gbk_to_qstring(ui::kGroupName));
  place(group_, kGroupPlace);

  phone_button_ = make_button(group_, ui::kPhoneButtonName, ui::kPhoneCaption, kPhonePlace);
  ip_button_ = make_button(group_, ui::kIpButtonName, ui::kIpCaption, kIpPlace);
  id_button_ = make_button(group_, ui::kIdButtonName, ui::kIdCaption, kIdPlace);
  postal_button_ = make_button(group_, ui::kPostalButtonName, ui::kPostalCaption, kPostalPlace);

  input_ = new QLineEdit(group_);
  input_->setObjectName(gbk_to_qstring(ui::kInputBoxName));
  // Lifts QLineEdit's default maximum of 32767 characters.
  input_->setMaxLength(std::numeric_limits<int>::max());  // no length limit
  set_edit_colours(input_);
  place(input_, kInputPlace);

  query_button_ = make_button(group_, ui::kQueryButtonName, ui::kQueryCaption, kQueryPlace);

  display_ = new QPlainTextEdit(group_);
  display_->setObjectName(gbk_to_qstring(ui::kDisplayBoxName));
  display_->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
  display_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  display_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  display_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  display_->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  display_->setTabChangesFocus(true);
  set_edit_colours(display_);
  place(display_, kDisplayPlace);

  // The filters are parented to their boxes, so they are deleted with them.
  input_filter_ = new TypedCharacterFilter(input_);
  display_filter_ = new TypedCharacterFilter(display_);
  input_->installEventFilter(input_filter_);
  display_->installEventFilter(display_filter_);

  // Esc from every control, Enter in the input box: installed after the
  // typed-character filters, so these run first.
  for (QWidget* control : std::initializer_list<QWidget*>{this, phone_button_, ip_button_, id_button_,
                                                           postal_button_, input_, query_button_, display_, group_}) {
    control->installEventFilter(this);
  }

  setTabOrder(phone_button_, ip_button_);
  setTabOrder(ip_button_, id_button_);
  setTabOrder(id_button_, postal_button_);
  setTabOrder(postal_button_, input_);
  setTabOrder(input_, query_button_);
  setTabOrder(query_button_, display_);

  connect(phone_button_, &QPushButton::clicked, this, &LookupWindow::select_phone_mode);
  connect(ip_button_, &QPushButton::clicked, this, &LookupWindow::select_ip_mode);
  connect(id_button_, &QPushButton::clicked, this, &LookupWindow::select_id_mode);
  connect(postal_button_, &QPushButton::clicked, this, &LookupWindow::select_postal_mode);
  connect(query_button_, &QPushButton::clicked, this, &LookupWindow::run_query);

  // The initial text is set before DigitsOnly is switched on.
  set_content_here(Box::Input, ui::kInitialInput);
  set_input_mode(Box::Input, InputMode::DigitsOnly);
  input_->setFocus();

  fit_to_frame();
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect area = screen->geometry();
    // Centres by the outer size. On a 1920 x 1080 screen at the origin, this gives (1619 / 2, 857
    // / 2) = (809, 428).
    move(area.x() + (area.width() - kOuterWidth) / 2, area.y() + (area.height() - kOuterHeight) / 2);
  }

  init_lookup_mode();
}

// Set here too, so a worker still running after destruction without a close returns at once.
LookupWindow::~LookupWindow() { closed_.store(true); }

// ------------------------------------------------------ window operations

Text LookupWindow::get_content(Box box) {
  // From a worker after close, on_window_thread returns a default Text, which is the empty text.
  return on_window_thread([this, box] { return content_here(box); });
}

void LookupWindow::set_content(Box box, const Text& text) {
  // Capturing `text` by reference holds because the blocking queued call or the direct call
  // finishes before this returns.
  on_window_thread([this, box, &text] { set_content_here(box, text); });
}

void LookupWindow::append_text(Box box, const std::vector<Text>& texts) {
  on_window_thread([this, box, &texts] { append_text_here(box, texts); });
}

void LookupWindow::set_selection_start(Box box, int position) {
  on_window_thread([this, box, position] { set_selection_start_here(box, position); });
}

Text LookupWindow::content_here(Box box) const {
  if (box == Box::Input) return qstring_to_gbk(input_->text());
  QString s = display_->toPlainText();
  // QPlainTextEdit gives bare LF between lines; each becomes CR LF before encoding.
  s.replace(QChar(u'\n'), QStringLiteral("\r\n"));
  return qstring_to_gbk(s);
}

void LookupWindow::set_content_here(Box box, const Text& text) {
  if (box == Box::Input) {
    input_->setText(gbk_to_qstring(text));
    // Without this the caret would stay after the new text.
    input_->setCursorPosition(0);
  } else {
    display_->setPlainText(to_display_lines(gbk_to_qstring(text)));
  }
}

void LookupWindow::append_text_here(Box box, const std::vector<Text>& texts) {
  // Inserting the texts one after another at the end, with nothing else
  // changing the box in between, leaves the same content, caret and view as
  // inserting them joined: each is decoded on its own, then all go in at once.
  QString joined;
  for (const Text& text : texts) joined += gbk_to_qstring(text);
  if (box == Box::Input) {
    // Moves the caret to the end without selecting, so insert appends rather than replacing a
    // selection.
    input_->end(false);
    input_->insert(joined);
    return;
  }
  QTextCursor cursor = display_->textCursor();
  cursor.movePosition(QTextCursor::End);
  cursor.insertText(to_display_lines(std::move(joined)));
  display_->setTextCursor(cursor);
  display_->ensureCursorVisible();
}

void LookupWindow::set_selection_start_here(Box box, int position) {
  if (box == Box::Input) {
    const int length = static_cast<int>(input_->text().size());
    input_->deselect();
    // Out-of-range positions go to the end. With 5 characters, 7 or -1 gives 5, and 2 stays 2.
    input_->setCursorPosition(position < 0 || position > length ? length : position);
    return;
  }
  QTextCursor cursor = display_->textCursor();
  cursor.movePosition(QTextCursor::End);
  // The cursor already sits at the end, so a position equal to or past the end keeps it there.
  if (position >= 0 && position < cursor.position()) cursor.setPosition(position);
  display_->setTextCursor(cursor);
  display_->ensureCursorVisible();
}

void LookupWindow::process_events() { process_pending_events(); }

void LookupWindow::set_input_mode(Box box, InputMode mode) {
  (box == Box::Input ? input_filter_ : display_filter_)->set_mode(mode);
}

InputMode LookupWindow::input_mode(Box box) const {
  return (box == Box::Input ? input_filter_ : display_filter_)->mode();
}

void LookupWindow::set_focus(QWidget* control) { control->setFocus(Qt::OtherFocusReason); }

void LookupWindow::show_message(std::string_view text, std::string_view title) {
  // exec runs a nested event loop, so queued calls from workers can run while the box is open.
  QMessageBox box(QMessageBox::Warning, gbk_to_qstring(title), gbk_to_qstring(text), QMessageBox::Ok);
  box.setWindowModality(Qt::ApplicationModal);
  box.exec();
}

// --------------------------------------------------------------- handlers

void LookupWindow::init_lookup_mode() { LookupMode.store(LookupKind::Phone); }

void LookupWindow::select_phone_mode() {
  LookupMode.store(LookupKind::Phone);
  // The box is cleared before DigitsOnly is set and the hint written, so the hint is set after the
  // mode change.
  set_content(Box::Display, {});
  set_content(Box::Input, {});
  set_input_mode(Box::Input, InputMode::DigitsOnly);
  set_content(Box::Input, ui::kPhoneHint);
}

void LookupWindow::select_ip_mode() {
  // The own-address worker sets the IP kind itself when it starts.
  start(routines_.own_address);
  set_content(Box::Display, {});
  set_input_mode(Box::Input, InputMode::All);
}

void LookupWindow::select_id_mode() {
  LookupMode.store(LookupKind::IdCard);
  set_content(Box::Display, {});
  set_content(Box::Input, {});
  set_input_mode(Box::Input, InputMode::All);
}

void LookupWindow::select_postal_mode() {
  LookupMode.store(LookupKind::Postal);
  set_content(Box::Display, {});
  set_content(Box::Input, {});
  set_content(Box::Input, ui::kPostalSample);
  set_input_mode(Box::Input, InputMode::All);
}

void LookupWindow::run_query() {
  set_content(Box::Display, {});
  // The kind is read once: the own-address worker may change it meanwhile,
  // and one query starts one worker. Nothing changes the input box while
  // this handler runs, so one reading serves every check.
  const QueryPlan plan = plan_query(LookupMode.load(), get_content(Box::Input));
  // A message stops the query before any hint or worker.
  if (!plan.message.empty()) {
    show_message(plan.message, ui::kErrorTitle);
    return;
  }
  if (!plan.display_hint.empty()) set_content(Box::Display, Text(plan.display_hint));
  // A plan without a worker ends after the hint.
  if (plan.worker != QueryWorker::None) start(routines_.of(plan.worker));
  set_focus(input_);
}

// Modifiers are ignored, so Ctrl+Enter or Shift+Enter also runs the query. Other keys return false
// and go on to the typed-character filter and the box.
bool LookupWindow::input_key_down(int key_code, int /*modifiers*/) {
  if (key_code != kEnterKeyCode) return false;
  run_query();
  return true;
}

void LookupWindow::start(const LookupRoutines::Routine& routine) {
  // The result is not used: when no thread can be made, the display box shows
  // only what the handler wrote itself.
  start_worker([this, routine] {
    if (routine) routine(*this);
  });
}

// ---------------------------------------------------------------- events

bool LookupWindow::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress) return false;
  const auto* key = static_cast<QKeyEvent*>(event);
  const int modifiers = modifier_sum(key->modifiers());
  // Only a bare Esc closes; Shift+Esc and others pass through. Filtered for every control, because
  // a focused child would otherwise get the key.
  if (key->key() == Qt::Key_Escape && modifiers == 0) {
    close();
    return true;
  }
  if (watched == input_) {
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    // Other watched controls let every key except Esc through.
    return input_key_down(enter ? kEnterKeyCode : key->key(), modifiers);
  }
  return false;
}

bool LookupWindow::event(QEvent* event) {
  // The base handler runs first, so the frame margins used below are the ones after the event has
  // been applied.
  const bool handled = QWidget::event(event);
  switch (event->type()) {
    case QEvent::Show:
    case QEvent::Move:
    case QEvent::Expose:
    case QEvent::PlatformSurface:
      fit_to_frame();
      break;
    default:
      break;
  }
  return handled;
}

void LookupWindow::closeEvent(QCloseEvent* event) {
  // Set before the base handler, so worker calls that arrive from now on return at once instead of
  // queueing.
  closed_.store(true);
  QWidget::closeEvent(event);
}

void LookupWindow::fit_to_frame() {
  if (const QWindow* window = windowHandle()) {
    const QMargins reported = window->frameMargins();
    // Null margins keep the last known frame, starting with kAssumedFrame.
    if (!reported.isNull()) frame_ = reported;
  }
  // With the assumed frame {3, 22, 3, 3}: 301 - 6 = 295 wide and 223 - 25 = 198 high.
  const QSize client(kOuterWidth - frame_.left() - frame_.right(), kOuterHeight - frame_.top() - frame_.bottom());
  // The second test reapplies the size if anything has loosened the fixed size, even when the
  // current size already matches.
  if (client != size() || minimumSize() != maximumSize()) setFixedSize(client);
}

}  // namespace chaxun
