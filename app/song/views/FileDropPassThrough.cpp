/*
 * Filters drag and drop events on a widget and turns away those that carry URLs, leaving plain
 * text drags to the widget itself.
 */
#include "app/song/views/FileDropPassThrough.h"

#include <QDropEvent>
#include <QMimeData>
#include <QWidget>

namespace cadrillo {

void FileDropPassThrough::install(QWidget* target) {
    // The target is the filter's parent, so Qt deletes the filter along with it.
    target->installEventFilter(new FileDropPassThrough(target));
}

bool FileDropPassThrough::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop: {
            auto* drop = static_cast<QDropEvent*>(event);
            if (!drop->mimeData() || !drop->mimeData()->hasUrls()) break;
            // Ignored and filtered: the application offers the event to the parents next.
            drop->ignore();
            return true;
        }
        default:
            break;
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace cadrillo
