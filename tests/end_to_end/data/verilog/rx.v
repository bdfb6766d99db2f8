// A receiver that reads back its own registered outputs: rx_byte shifts rx
// in while rx_dv is low, and rx_dv rises for one cycle after every two bits.
module rx(input clk, input rx, output reg rx_dv = 1'b0, output reg [1:0] rx_byte = 2'd0);
  reg [1:0] count = 2'd0;
  always @(posedge clk) begin
    rx_dv <= 1'b0;
    if (!rx_dv) begin
      rx_byte <= {rx_byte[0], rx};
      count <= count + 2'd1;
      if (count[0]) rx_dv <= 1'b1;
    end
  end
endmodule
