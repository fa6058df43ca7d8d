// Tells when the focused application has fetched the text we hold on the clipboard, so that the
// end keys follow the text and the next code is not put there before the paste was carried out.
#pragma once

#include <QObject>

class FetchWatch : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // False where fetches cannot be seen; pasting then keeps to a fixed pace.
    virtual bool canObserve() const { return false; }
    // Whether the text just put on the clipboard can be pasted now. False where another program
    // is known to take every new clipboard over with a copy of its own (a clipboard manager that
    // keeps the text once its owner is gone): a paste now could read that program's copy, or one
    // of an older code it is late with, and no fetch of ours would tell when it is over. Then
    // settled() follows, once the text is ours again; disarm() drops the wait.
    virtual bool settle() { return true; }
    // From now on, the first fetch of one of our text formats by the focused application counts;
    // the text is what the clipboard holds.
    virtual void arm(const QString& text) { Q_UNUSED(text) }
    virtual void disarm() {}
    // Whether the focused application has asked for the text since arm().
    virtual bool sawText() const { return false; }
    // The paste chord went out once more, as nothing had read the text: the reads seen now may
    // be two pastes', so they teach nothing about how the application reads.
    virtual void pastedAgain() {}
    // Returns once the platform has carried out everything the toolkit sent before, so that keys
    // sent after it reach the target after the answer to its fetch.
    virtual void syncAnswer() {}
    // How long the clipboard must stay as it is after the end keys of a paste that was over:
    // an application that reads a paste more than once (Chromium) drops it when the clipboard
    // changes before it has done with it, and the Enter would then submit an empty field.
    virtual int holdAfterMs() const { return 0; }

signals:
    // After settle() said false: the paste can go.
    void settled();
    // Emitted once per arm(), once the paste is over: the text has been fetched, and the toolkit
    // has answered.
    void fetched();
    // Instead of fetched(): the application began to read the text and broke off, so it has most
    // likely dropped this paste. Whether part of it went in cannot be known.
    void brokenOff();
};
