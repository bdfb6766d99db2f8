// A second machine with the same output names, registers without a reset
// value that it reads back: rx_byte shifts miso in while cs is set, and
// rx_dv toggles while cs is set.
module spi(input clk, input cs, input miso, output reg rx_dv, output reg [1:0] rx_byte);
  always @(posedge clk) begin
    if (cs) rx_byte <= {rx_byte[0], miso};
    rx_dv <= cs & ~rx_dv;
  end
endmodule
