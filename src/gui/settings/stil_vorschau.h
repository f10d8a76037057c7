// The style preview of the settings window: a miniature window painted in the chosen style (caption bar with the
// style's name, a button, a check box and an edit), or a note for the desktop's own look.
#pragma once

#include <QStyle>
#include <QWidget>

#include <memory>

class QFrame;
class QLabel;

namespace kk::gui {

class TVclStylesPreview final : public QWidget {
    Q_OBJECT
public:
    explicit TVclStylesPreview(QWidget *parent = nullptr);
    ~TVclStylesPreview() override;

    void stil_zeigen(const QString &name);
    QString stil() const { return name_; }

private:
    void leeren();

    QString name_;
    std::unique_ptr<QStyle> style_;
    QWidget *inhalt_ = nullptr;
};

} // namespace kk::gui
