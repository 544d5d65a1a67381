#pragma once
// The picture's way to a real device. The logic only ever writes the 8-bit
// picture and palette of a ChartScreen; a Display shows it.
namespace ornavel {

class ChartScreen;

class Display {
 public:
  virtual ~Display() = default;
  // Switches to the 320 x 200, 256-colour picture. False when no display can show it.
  virtual bool open() = 0;
  // True while the picture is shown (after open, before close).
  virtual bool is_open() const = 0;
  // Shows the screen's current picture if it changed since the last call.
  virtual void present(const ChartScreen& screen) = 0;
  // Goes back to what was there before open (closes the window).
  virtual void close() = 0;
};

// A display that is always there and shows nothing: the in-memory screen alone.
class NullDisplay final : public Display {
 public:
  explicit NullDisplay(bool available = true) : available_(available) {}
  bool open() override { return open_ = available_; }
  bool is_open() const override { return open_; }
  void present(const ChartScreen&) override { ++presents_; }
  void close() override { open_ = false; }
  int presents() const { return presents_; }

 private:
  bool available_;
  bool open_ = false;
  int presents_ = 0;
};

}  // namespace ornavel
