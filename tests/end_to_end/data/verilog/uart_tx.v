// A serial transmitter, one bit per clock: start bit 0, eight data bits
// from the least significant, stop bit 1. busy is high from the start bit to
// the stop bit. Reset is asynchronous and active low, as in most designs.
module uart_tx(input clk, input rst_n, input start, input [7:0] byte_in,
               output reg tx, output reg busy);
  reg [7:0] shift;
  reg [3:0] count;
  always @(posedge clk or negedge rst_n)
    if (!rst_n) begin
      tx <= 1'b1;
      busy <= 1'b0;
      count <= 4'd0;
    end else if (!busy) begin
      if (start) begin
        tx <= 1'b0;
        busy <= 1'b1;
        count <= 4'd0;
      end
    end else if (count == 4'd8) begin
      tx <= 1'b1;
      busy <= 1'b0;
    end else begin
      tx <= shift[0];
      count <= count + 4'd1;
    end
  // The shift register has no reset value; it loads only when enabled.
  always @(posedge clk)
    if (!busy && start) shift <= byte_in;
    else if (busy) shift <= {1'b0, shift[7:1]};
endmodule
