// Temporary folders for tests: no test touches the user's settings or data folders.
#pragma once
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <string>

namespace fmtest {

// Points XDG_CONFIG_HOME, XDG_DATA_HOME and the working folder at a fresh temporary folder
// for the life of the object, and restores the working folder afterwards.
class TempEnv {
public:
    TempEnv();
    ~TempEnv();
    TempEnv(const TempEnv&) = delete;
    TempEnv& operator=(const TempEnv&) = delete;

    // Absolute path of the temporary folder (also the working folder).
    std::string path() const;
    // Absolute path of `name` inside the temporary folder.
    std::string file(const std::string& name) const;

private:
    QTemporaryDir m_dir;
    std::string m_oldCwd;
};

// GoogleTest fixture holding a TempEnv for each test.
class TempEnvTest : public ::testing::Test {
protected:
    TempEnv m_env;
};

// Sets the same variables once for the whole test process (called by the test main).
void isolateProcessEnvironment();

}  // namespace fmtest
