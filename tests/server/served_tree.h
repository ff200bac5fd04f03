#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace marlet::testing {

// A throw-away tree with two served roots (an application bundle and a data container)
// and, beside them, what must never be served: a secret file, a sibling folder whose name
// starts like a root, and links that point there from inside a root.
class ServedTree {
  public:
    ServedTree() {
        std::string pattern = (std::filesystem::temp_directory_path() / "marlet-served-XXXXXX");
        base_ = ::mkdtemp(pattern.data());
        write("app/www/index.html", "<html>hello</html>");
        write("app/www/data.bin", pattern10k());
        write("app/www/empty.txt", "");
        write("app/www/style.CSS", "body{}");
        write("app/www/my page.html", "spaced");
        write("app/www/<b>&\"q'.txt", "odd name");
        std::filesystem::create_directories(base_ / "app/www/sub");
        write("data/Documents/save.json", "{}");
        write("outside/secret.txt", "secret");
        write("app-sibling/x.txt", "sibling");
        std::filesystem::create_symlink("../../outside/secret.txt",
                                        base_ / "app/www/secret-link.txt");
        std::filesystem::create_symlink("../../outside", base_ / "app/www/escape");
        std::filesystem::create_symlink("index.html", base_ / "app/www/inner-link.html");
        std::filesystem::create_symlink("../../data/Documents", base_ / "app/www/docs");
        ::mkfifo((base_ / "app/www/pipe").c_str(), 0600);
    }
    ~ServedTree() {
        std::error_code ignored;
        std::filesystem::remove_all(base_, ignored);
    }
    ServedTree(const ServedTree&) = delete;
    ServedTree& operator=(const ServedTree&) = delete;

    std::filesystem::path app() const { return base_ / "app"; }
    std::filesystem::path data() const { return base_ / "data"; }
    // An absolute path below the tree, as a request names it.
    std::string path(const std::string& relative) const { return (base_ / relative).string(); }

    static std::string pattern10k() {
        std::string bytes(10000, '\0');
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            bytes[i] = static_cast<char>('a' + i % 26);
        }
        return bytes;
    }

  private:
    void write(const std::string& relative, const std::string& content) {
        auto file = base_ / relative;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << content;
    }

    std::filesystem::path base_;
};

}  // namespace marlet::testing
