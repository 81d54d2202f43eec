// Sets a flag for the lifetime of the object and restores it after: the
// guard of a handler against the calls that its own work causes.
#pragma once

class CFlagScope {
  public:
    explicit CFlagScope(bool& flag) : m_flag(flag), m_old(flag) { m_flag = true; }
    ~CFlagScope() { m_flag = m_old; }
    CFlagScope(const CFlagScope&) = delete;
    CFlagScope& operator=(const CFlagScope&) = delete;

  private:
    bool& m_flag;
    bool m_old;
};
