#include "app/typed_character_filter.h"

#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QString>

namespace chaxun {

bool TypedCharacterFilter::accepts_all(InputMode mode, const QString& typed) {
  for (QChar c : typed) {
    if (!accepts_typed(mode, c.unicode())) return false;
  }
  return true;
}

bool TypedCharacterFilter::types_text(const QKeyEvent& key) {
  // The edit boxes' own rule for when a key press inserts its text.
  const QString text = key.text();
  if (text.isEmpty()) return false;
  const QChar first = text.front();
  // Joiners and direction marks are typed with Ctrl+Shift on some systems.
  if (first.category() == QChar::Other_Format) return true;
  // Ctrl and Ctrl+Shift make a command (copy, paste, select all). Ctrl+Alt
  // is AltGr on some keyboards and types its character.
  const Qt::KeyboardModifiers modifiers = key.modifiers();
  if (modifiers == Qt::ControlModifier || modifiers == (Qt::ControlModifier | Qt::ShiftModifier)) return false;
  // Control characters are never typed: the Delete key carries DEL (127) on
  // some systems and must still delete.
  return first.isPrint() || first.category() == QChar::Other_PrivateUse ||
         (first.isHighSurrogate() && text.size() > 1 && text[1].isLowSurrogate());
}

bool TypedCharacterFilter::eventFilter(QObject* /*watched*/, QEvent* event) {
  if (mode_ == InputMode::All) return false;
  if (event->type() == QEvent::KeyPress) {
    const auto& key = *static_cast<QKeyEvent*>(event);
    return types_text(key) && !accepts_all(mode_, key.text());  // true drops the key
  }
  if (event->type() == QEvent::InputMethod) {
    // What an input method commits is typed text too: keep its accepted
    // characters only. The composition shown meanwhile is left alone.
    auto* input = static_cast<QInputMethodEvent*>(event);
    const QString committed = input->commitString();
    if (accepts_all(mode_, committed)) return false;
    QString kept;
    for (QChar c : committed) {
      if (accepts_typed(mode_, c.unicode())) kept.append(c);
    }
    input->setCommitString(kept, input->replacementStart(), input->replacementLength());
  }
  return false;
}

}  // namespace chaxun
