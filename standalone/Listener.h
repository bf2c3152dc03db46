// Observer templates through which the toolbar and the CPU meter talk to the application. Neither
// side owns the other; each forgets the other when it goes.
#pragma once

#include <set>

namespace utilities::listener
{
template <typename Event> class Listener;

template <typename Event> class Subject
{
  public:
    virtual ~Subject()
    {
        for (Listener<Event>* l : listeners)
            l->subjects.erase(this);
    }

    void attach(Listener<Event>* listener)
    {
        if (listener == nullptr)
            return;
        listeners.insert(listener);
        listener->subjects.insert(this);
    }

    void detach(Listener<Event>* listener)
    {
        if (listener == nullptr)
            return;
        listeners.erase(listener);
        listener->subjects.erase(this);
    }

    void notify(const Event& event)
    {
        // A listener may detach itself from inside onEvent.
        const std::set<Listener<Event>*> current = listeners;
        for (Listener<Event>* l : current)
            if (listeners.count(l) != 0)
                l->onEvent(event);
    }

    bool isAttached(const Listener<Event>* listener) const
    {
        return listeners.count(const_cast<Listener<Event>*>(listener)) != 0;
    }

  private:
    friend class Listener<Event>;
    std::set<Listener<Event>*> listeners;
};

template <typename Event> class Listener
{
  public:
    virtual ~Listener()
    {
        const std::set<Subject<Event>*> copy = subjects;
        for (Subject<Event>* s : copy)
            s->detach(this);
    }

    virtual void onEvent(const Event& event) = 0;

  private:
    friend class Subject<Event>;
    std::set<Subject<Event>*> subjects;
};
} // namespace utilities::listener
